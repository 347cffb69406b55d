#pragma once

#include "content/LoopEntry.h"
#include "device/MivuProperties.h"
#include "foundation/MivuAppProperties.h"
#include "gui/browsers/BrowserEntryComponent.h"

#include <array>

// One loop's tile: its cover and name, selected while it is the loop named
// by the "lastLoop" setting, with the actions "Info", "Duplicate", "Delete".
class LoopBrowserEntryComponent : public BrowserEntryComponent
{
public:
    LoopBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot,
                               HandleLookup handleLookup);
    ~LoopBrowserEntryComponent() override;

    juce::ValueTree getBrowserEntryVT() override { return loopEntry.getValueTree(); }
    void entryPaint (juce::Graphics&, juce::Rectangle<float>) override {}
    void entryResized (juce::Rectangle<int> square) override;
    int getNumMenuItems() override { return (int) menuItems.size(); }
    juce::String getMenuItem (int index) override;
    void doMenuItem (int index) override;
    // Loops have nothing to send: the card's "LOAD" only closes it.
    void loadEntry() override {}

    // A copy of this loop named "<name> Copy", with no sequence data.
    void duplicate();

    juce::Label nameLabel;
    MivuAppProperties appProperties;
    inline static const std::array<const char*, 3> menuItems { "Info", "Duplicate", "Delete" };
    LoopEntry loopEntry;

private:
    void showInfo();
    void askToDelete();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopBrowserEntryComponent)
};
