#include "gui/browsers/PresetBrowserComponent.h"

#include "content/PresetEntry.h"
#include "gui/browsers/PresetBrowserEntryComponent.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongEntry.h"

PresetBrowserComponent::PresetBrowserComponent (MivuMode::ModeId m)
    : mode (m)
{
    entryTypeWord = "Preset";
}

PresetBrowserComponent::~PresetBrowserComponent() = default;

juce::Colour PresetBrowserComponent::activeModeColour (const juce::ValueTree& deviceTree)
{
    return MivuMode::getModeColour (ValueTreeWrapper::readValue<int> (deviceTree, MivuProperties::ActiveModePropertyId));
}

juce::Colour PresetBrowserComponent::getBackgroundColour()
{
    return activeModeColour (deviceProperties.getValueTree());
}

void PresetBrowserComponent::setFilter (juce::String filter)
{
    BrowserListComponent::setFilter (filter);
    setSelectedEntryComponent (getCurrentPresetName());
}

void PresetBrowserComponent::rebuildKeepingSelection()
{
    rebuildBrowserEntryList();
    setSelectedEntryComponent (getCurrentPresetName());
}

void PresetBrowserComponent::derivedInit (juce::ValueTree, juce::ValueTree runtime)
{
    runtimeTree = runtime;
    deviceProperties.wrap (runtime);
    uiProperties.wrap (runtime);
    presetLibrary.wrap (runtime);

    if (presetLibrary.isWrapping())
        presetList.wrap (presetLibrary.getValueTree().getChildWithProperty (PresetList::ModePropertyId,
                                                                             MivuMode::getModeName (mode)));

    if (presetList.isWrapping())
    {
        // The list keeps itself sorted by name, so an added preset usually
        // arrives with a reordering that rebuilds the grid; the selection is
        // put back after either.
        presetList.onChildAdded = [this] (juce::ValueTree child)
        {
            addBrowserEntryComponent (child);
            resized();
            setSelectedEntryComponent (getCurrentPresetName());
        };
        presetList.onChildRemoved = [this] (juce::ValueTree child)
        {
            removeBrowserEntryComponent (child);
            resized();
        };
        presetList.onChildOrderChanged = [this] (int, int) { rebuildKeepingSelection(); };
        presetList.startListening();
        rebuildBrowserEntryList();
    }

    deviceProperties.onPresetNameChange = [this] (MivuMode::ModeId changedMode, juce::String name)
    {
        if (changedMode == mode)
            setSelectedEntryComponent (name);
    };
    deviceProperties.startListening();
}

void PresetBrowserComponent::forEachEntry (std::function<void (juce::ValueTree)> visit)
{
    if (! presetList.isWrapping())
        return;

    auto list = presetList.getValueTree();
    for (int i = 0; i < list.getNumChildren(); ++i)
        visit (list.getChild (i));
}

bool PresetBrowserComponent::entryMatchesTag (juce::ValueTree entry, juce::String token)
{
    PresetEntry preset;
    preset.wrap (entry);
    return tagOrNameBeginsWith (preset.tags, entry.getProperty (PresetEntry::NamePropertyId).toString(), token);
}

BrowserEntryComponent* PresetBrowserComponent::createBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistent,
                                                                            juce::ValueTree runtime)
{
    return new PresetBrowserEntryComponent (getBackgroundColour(), entry, persistent, runtime, getHandleLookup());
}

void PresetBrowserComponent::visibilityChanged()
{
    if (isVisible())
        setSelectedEntryComponent (getCurrentPresetName());
}

juce::String PresetBrowserComponent::getCurrentPresetName()
{
    const auto fromDevice = deviceProperties.isWrapping() ? deviceProperties.getPresetName (mode) : juce::String();
    if (fromDevice.isNotEmpty())
        return fromDevice;

    if (! runtimeTree.isValid())
        return {};

    SongEntry song;
    song.wrap (SongEditBufferManager::getEditBufferVT (runtimeTree));
    if (! song.isWrapping())
        return {};
    return song.getPresetName (MivuMode::getModeName (mode));
}

void PresetBrowserComponent::setSelectedEntryComponent (const juce::String& name)
{
    if (name.isEmpty())
        return;

    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        auto* tile = dynamic_cast<PresetBrowserEntryComponent*> (getChildComponent (i));
        if (tile == nullptr)
            continue;

        auto entry = tile->getBrowserEntryVT();
        if (entry.isValid())
            tile->setSelected (entry.getProperty (PresetEntry::NamePropertyId).toString() == name);
    }
}
