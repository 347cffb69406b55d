#pragma once

#include "gui/browsers/BrowserEntryComponent.h"

// The first tile of a browser that can create entries: a plus sign over the
// dark tile and the label "New " + the browser's type word. A click anywhere
// on it calls the click function.
class NewEntryComponent : public BrowserEntryComponent
{
public:
    NewEntryComponent (juce::Colour frameColour, const juce::String& typeWord);
    ~NewEntryComponent() override;

    inline static const juce::Identifier DummyTreeId { "NewEntryComponentDummyTree" };

    std::function<void()> onClick;
    // "new_plus_symbol.svg", parsed once for every grid's new-entry tile.
    struct PlusIcon
    {
        PlusIcon();
        std::unique_ptr<juce::Drawable> drawable;
    };
    juce::SharedResourcePointer<PlusIcon> icon;
    juce::Rectangle<float> iconBounds;
    juce::String label;

    juce::ValueTree getBrowserEntryVT() override { return juce::ValueTree (DummyTreeId); }
    void entryPaint (juce::Graphics& g, juce::Rectangle<float> bounds) override;
    void entryResized (juce::Rectangle<int> square) override;
    int getNumMenuItems() override { return 0; }
    juce::String getMenuItem (int) override { return {}; }
    void doMenuItem (int) override { loadEntry(); }
    void loadEntry() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewEntryComponent)
};
