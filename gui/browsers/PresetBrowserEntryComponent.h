#pragma once

#include "content/PresetEntry.h"
#include "content/PresetLibraryInterface.h"
#include "foundation/UiProperties.h"
#include "gui/browsers/BrowserEntryComponent.h"

#include <array>

// One preset's tile: its cover and name, "Info" and "Delete" for a user
// preset, "Info" and "Duplicate" for a read-only one. Its load shows the
// loading overlay until the device has taken the preset.
class PresetBrowserEntryComponent : public BrowserEntryComponent
{
public:
    PresetBrowserEntryComponent (juce::Colour tileColour, juce::ValueTree entry, juce::ValueTree persistentRoot,
                                 juce::ValueTree runtimeRoot, HandleLookup handleLookup);
    ~PresetBrowserEntryComponent() override;

    juce::ValueTree getBrowserEntryVT() override { return presetEntry.getValueTree(); }
    void entryPaint (juce::Graphics& g, juce::Rectangle<float> bounds) override;
    void entryResized (juce::Rectangle<int>) override {}
    int getNumMenuItems() override { return (int) userMenu.size(); }
    juce::String getMenuItem (int index) override;
    void doMenuItem (int index) override;
    void loadEntry() override;

    // The load, kept alive until it ends by `handle` (the tile's own shared
    // handle), whether or not the grid still lists the tile.
    void loadHeldBy (std::shared_ptr<BrowserEntryComponent> handle);

    bool isReadOnly() const;

    // A writable copy in the same list under the next free name, with its
    // own "uuid"; the original stays as it is.
    void duplicate();

    inline static const juce::String componentNamePrefix { "PresetBrowserEntry: " };
    static constexpr int maxNameLength = 62;

    juce::ValueTree persistentRoot, runtimeRoot;
    PresetEntry presetEntry;
    UiProperties uiProperties;
    PresetLibraryInterface presetInterface;
    inline static const std::array<const char*, 2> userMenu { "Info", "Delete" };
    inline static const std::array<const char*, 2> readOnlyMenu { "Info", "Duplicate" };

private:
    void showInfo();
    void askToDelete();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserEntryComponent)
};
