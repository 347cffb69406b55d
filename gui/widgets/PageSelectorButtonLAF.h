#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The page dots' look: a white ring, filled light blue when the dot's page
// is the current one.
class PageSelectorButtonLAF : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    // Blue brightened by 0.4: each channel c becomes 255 - (255 - c) / 1.4.
    static juce::Colour selectedFill() { return juce::Colour (0xff0000ff).brighter (0.4f); }
};
