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
    return MivuMode::getModeColour ((int) mode);
}

void PresetBrowserComponent::setFilter (juce::String filter)
{
    BrowserListComponent::setFilter (filter);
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
        // A preset that joins the list may be the one the device plays; a
        // reordering keeps the tiles, and with them their selection, unless
        // it had to rebuild.
        followList (presetList, [this] (juce::ValueTree child)
        {
            const auto current = getCurrentPresetName();
            if (current.isEmpty() || tiles.empty() || tiles.back() == nullptr || tiles.back()->getBrowserEntryVT() != child)
                return;
            tiles.back()->setSelected (child.getProperty (PresetEntry::NamePropertyId).toString() == current);
        });
        presetList.onChildOrderChanged = [this] (int oldIndex, int newIndex)
        {
            moveBrowserEntryComponent (oldIndex, newIndex);
            setSelectedEntryComponent (getCurrentPresetName());
        };
        presetList.onChildrenReordered = [this] (const std::vector<int>& previousIndexOf)
        {
            reorderBrowserEntryComponents (previousIndexOf);
            setSelectedEntryComponent (getCurrentPresetName());
        };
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
    return tagOrNameBeginsWith (entry, PresetEntry::NamePropertyId, PresetEntry::TagListPropertyId, token, TagCase::asStored);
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
