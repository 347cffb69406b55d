#pragma once

#include <juce_graphics/juce_graphics.h>

// Where a laid-out text's links are: for each line, the box of its first
// glyph run coloured AppBlue (the union of that run's glyph boxes), in the
// layout's coordinates, in line order. Link buttons are laid over them.
namespace AppBlueRuns
{
    juce::Array<juce::Rectangle<float>> boxesOf (const juce::TextLayout& layout);
}
