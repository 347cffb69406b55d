#pragma once

#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A page of the browsers screen: a card in the pane's colour over the
// browser gradient, whose top-left corner is square under the SONGS tab and
// rounded otherwise, holding the pane's tile grids.
class BrowserComponent : public juce::Component
{
public:
    BrowserComponent();
    ~BrowserComponent() override;

    virtual void add() = 0;
    virtual juce::Colour getBackgroundColor();
    virtual void internalInit (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot) = 0;
    virtual void onFilterChange (juce::String text) = 0;

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Where the pane's grids go in a pane of this size.
    static juce::Rectangle<int> contentBounds (int width, int height);

    UiProperties uiProperties;
    MivuProperties mivuProperties;
    juce::Path outline;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserComponent)
};
