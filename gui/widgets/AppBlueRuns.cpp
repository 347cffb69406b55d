#include "gui/widgets/AppBlueRuns.h"

#include "gui/widgets/MivuColors.h"

namespace AppBlueRuns
{
    juce::Array<juce::Rectangle<int>> boxesOf (const juce::TextLayout& layout)
    {
        juce::Array<juce::Rectangle<int>> boxes;

        for (const auto& line : layout)
        {
            for (auto* run : line.runs)
            {
                if (run->colour != MivuColors::AppBlue)
                    continue;

                const float fontHeight = run->font.getHeight();
                juce::Rectangle<int> box;
                for (const auto& glyph : run->glyphs)
                {
                    if (glyph.width <= 0.0f)
                        continue;

                    const auto anchor = line.lineOrigin + glyph.anchor;
                    const juce::Rectangle<int> glyphBox (juce::roundToInt (anchor.x), juce::roundToInt (anchor.y - fontHeight + 1.0f),
                                                         juce::roundToInt (glyph.width), juce::roundToInt (fontHeight));
                    box = box.isEmpty() ? glyphBox : box.getUnion (glyphBox);
                }
                boxes.add (box);
            }
        }

        return boxes;
    }
}
