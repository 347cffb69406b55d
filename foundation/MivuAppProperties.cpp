#include "foundation/MivuAppProperties.h"
#include "foundation/OutsideText.h"

#include "foundation/DebugLog.h"

namespace
{
    juce::String newUserUuid()
    {
        return juce::Uuid().toString();
    }

    // Left behind by earlier versions; dropped at the first attach, in this order.
    const juce::Array<juce::Identifier>& obsoleteIds()
    {
        static const juce::Array<juce::Identifier> ids {
            "editBufferImage", "LastDrumLoopCrc", "LastBassLoopCrc", "LastChordLoopCrc", "LastLeadLoopCrc"
        };
        return ids;
    }
}

MivuAppProperties::MivuAppProperties()
    : ValueTreeWrapper (MivuAppPropertiesId)
{
}

MivuAppProperties::~MivuAppProperties() = default;

CommType MivuAppProperties::getCommType() const
{
    const auto text = valueTree.getProperty (CommTypePropertyId).toString();

    if (text == SerialCommTypeText)
        return serialCommType;

    if (text == MidiCommTypeText)
        return midiCommType;

    return noneCommType;
}

void MivuAppProperties::setCommType (CommType type, bool)
{
    const auto& text = type == serialCommType ? SerialCommTypeText
                     : type == midiCommType   ? MidiCommTypeText
                                              : NoneCommTypeText;
    setValue<juce::String> (text, CommTypePropertyId, true);
}

juce::File MivuAppProperties::getToolPath (const juce::Identifier& id) const
{
    const auto text = valueTree.getProperty (id).toString().trim();
    if (text.isEmpty())
        return {};

    if (! juce::File::isAbsolutePath (text))
    {
        DebugLog ("MivuAppProperties", id.toString() + " is not an absolute path, ignored: " + text);
        return {};
    }

    return juce::File (text);
}

void MivuAppProperties::initValueTree()
{
    setValue<bool> (true, WelcomeScreenActiveId, true);
    valueTree.setProperty (UserUuidId, newUserUuid(), nullptr);
    setValue<juce::String> (SerialCommTypeText, CommTypePropertyId, false);
}

void MivuAppProperties::processValueTree()
{
    if (! valueTree.hasProperty (WelcomeScreenActiveId))
        setValue<bool> (true, WelcomeScreenActiveId, true);

    if (! valueTree.hasProperty (UserUuidId))
        valueTree.setProperty (UserUuidId, newUserUuid(), nullptr);

    if (! valueTree.hasProperty (CommTypePropertyId))
        setValue<juce::String> (SerialCommTypeText, CommTypePropertyId, false);

    for (const auto& id : obsoleteIds())
        if (valueTree.hasProperty (id))
            valueTree.removeProperty (id, nullptr);
}

void MivuAppProperties::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    if (id == LastLoadedLoopPropertyId || id == LastLoadedPresetPropertyId)
    {
        const auto& callback = id == LastLoadedLoopPropertyId ? onLastLoopChange : onLastPresetChange;
        if (callback)
        {
            // The text comes from the settings file.
            const auto xml = OutsideText::parseXml (valueTree.getProperty (id).toString());
            callback (xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree());
        }
    }
    else if (id == CommTypePropertyId)
    {
        if (onCommTypeChange)
            onCommTypeChange (getCommType());
    }
}
