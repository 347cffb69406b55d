#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The soft shadow the header casts on the top of the content area: drawn for
// a band just above the overlay, so only its lower fringe shows.
class DropShadowOverlay : public juce::Component
{
public:
    static constexpr int shadowRadius = 15;
    static constexpr int castingBandHeight = 10;

    DropShadowOverlay();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropShadowOverlay)
};
