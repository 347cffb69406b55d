#pragma once

#include "content/PresetLibrary.h"
#include "content/PresetList.h"
#include "device/MivuMode.h"
#include "foundation/UiProperties.h"
#include "gui/browsers/BrowserListComponent.h"

// The presets of one mode as tiles, framed in that mode's colour (the one
// its pane has while it shows), the tile of the mode's current preset
// selected. No new-entry tile.
class PresetBrowserComponent : public BrowserListComponent
{
public:
    explicit PresetBrowserComponent (MivuMode::ModeId mode);
    ~PresetBrowserComponent() override;

    void setFilter (juce::String filter) override;
    void newEntryCompClicked() override {}
    // The browser's own mode's colour, whichever mode is active: all four
    // browsers build their tiles at once.
    juce::Colour getBackgroundColour() override;
    void derivedInit (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot) override;
    void forEachEntry (std::function<void (juce::ValueTree)> visit) override;
    bool entryMatchesTag (juce::ValueTree entry, juce::String token) override;
    BrowserEntryComponent* createBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistentRoot,
                                                        juce::ValueTree runtimeRoot) override;
    void visibilityChanged() override;

    // The device's preset for the mode, else the one the edit-buffer song
    // names for it.
    juce::String getCurrentPresetName();

    // Selects every tile of exactly this name and unselects the others; an
    // empty name changes nothing.
    void setSelectedEntryComponent (const juce::String& name);

    // The colour of the device's active mode; transparent outside the table.
    static juce::Colour activeModeColour (const juce::ValueTree& deviceTree);

    MivuProperties deviceProperties;
    UiProperties uiProperties;
    PresetLibrary presetLibrary;
    PresetList presetList;
    const MivuMode::ModeId mode;
    juce::ValueTree runtimeTree;

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserComponent)
};
