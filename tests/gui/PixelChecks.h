#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace mivutest
{
    // Largest difference of one colour channel (alpha included).
    int colourDistance (juce::Colour a, juce::Colour b);

    // The pixel at (x, y) is `expected` within `tolerance` per channel. The
    // message names the pixel read, so a failure says what was there.
    testing::AssertionResult pixelIs (const juce::Image& image, int x, int y,
                                      juce::Colour expected, int tolerance = 2);

    // Every pixel of the area matches; the first that does not is reported.
    testing::AssertionResult areaIs (const juce::Image& image, juce::Rectangle<int> area,
                                     juce::Colour expected, int tolerance = 2);

    // How many pixels of the area match the colour within the tolerance.
    int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                     juce::Colour colour, int tolerance = 2);

    // Bounds of the pixels matching the colour; empty when none does.
    juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, int tolerance = 2);

    // The colour seen when `top` is drawn over an opaque `below` with the
    // given extra opacity: what the server shows of a translucent layer.
    juce::Colour composite (juce::Colour below, juce::Colour top, float opacity = 1.0f);

    // Image of a component rendered by JUCE alone, for checks that need no
    // window (createComponentSnapshot over an opaque background).
    juce::Image snapshotOver (juce::Component& component, juce::Colour background);
}
