#pragma once

#include <juce_graphics/juce_graphics.h>

// Where a laid-out text's links are: every glyph run coloured AppBlue gives
// a box, in line and run order, in the layout's own coordinates. A box is
// the union of the run's glyph boxes (glyph x and width, from the baseline
// up by the font height less one), each taken to whole pixels; glyphs of no
// width are skipped and a run without glyphs gives an empty box. Link
// buttons are laid over these boxes.
namespace AppBlueRuns
{
    juce::Array<juce::Rectangle<int>> boxesOf (const juce::TextLayout& layout);
}
