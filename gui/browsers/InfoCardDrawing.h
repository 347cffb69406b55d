#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing shared by the information cards of loops and presets.
namespace InfoCardDrawing
{
    // Cuts the tag text before its last "#" while it is wider (in whole
    // pixels) than four column widths. It stops when no "#" is left or a cut
    // changes nothing, so a long text without "#" comes back whole and is
    // then drawn wrapped in the column.
    juce::String shortenTags (const juce::String& tagList, const juce::Font& font, int columnWidth);

    // The shortened tags as left-justified lines wrapped at the column width,
    // the first baseline at `baselineY`.
    void drawTags (juce::Graphics& g, const juce::String& tagList, const juce::Font& font,
                   int x, int baselineY, int columnWidth, juce::Colour colour);

    // A cover wider than 2 px scaled to fit the square with its corners
    // masked in the card colour; otherwise the default cover inset by 0.15 of
    // the square, unmasked.
    void drawCover (juce::Graphics& g, const juce::Image& cover, const juce::Image& defaultCover,
                    juce::Rectangle<float> square, juce::Colour cardColour);
}
