#include "gui/browsers/InfoCardDrawing.h"

namespace InfoCardDrawing
{
    juce::String shortenTags (const juce::String& tagList, const juce::Font& font, int columnWidth)
    {
        auto text = tagList;
        const float limit = 4.0f * (float) columnWidth;

        while (std::ceil (font.getStringWidthFloat (text)) > limit)
        {
            const int hash = text.lastIndexOfChar ('#');
            if (hash < 0)
                break;

            auto cut = text.substring (0, hash);
            if (cut == text)
                break;
            text = cut;
        }

        return text;
    }

    void drawTags (juce::Graphics& g, const juce::String& tagList, const juce::Font& font,
                   int x, int baselineY, int columnWidth, juce::Colour colour)
    {
        const auto text = shortenTags (tagList, font, columnWidth);
        if (text.isEmpty() || columnWidth <= 0)
            return;

        g.setColour (colour);
        g.setFont (font);
        g.drawMultiLineText (text, x, baselineY, columnWidth, juce::Justification::left);
    }

    void drawCover (juce::Graphics& g, const juce::Image& cover, const juce::Image& defaultCover,
                    juce::Rectangle<float> square, juce::Colour cardColour)
    {
        const float s = square.getHeight();

        if (cover.isValid() && cover.getWidth() > 2)
        {
            g.drawImage (cover, square, juce::RectanglePlacement::centred);
            g.setColour (cardColour);
            g.drawRoundedRectangle (square, 0.14f * s, 0.1f * s);
            g.drawRect (square, 0.05f * s);
            return;
        }

        if (defaultCover.isValid())
            g.drawImage (defaultCover, square.reduced (0.15f * s), juce::RectanglePlacement::centred);
    }
}
