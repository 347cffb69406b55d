#include "gui/widgets/AppBlueRuns.h"

#include "gui/widgets/MivuColors.h"

namespace AppBlueRuns
{
    juce::Array<juce::Rectangle<float>> boxesOf (const juce::TextLayout& layout)
    {
        juce::Array<juce::Rectangle<float>> boxes;

        for (const auto& line : layout)
        {
            const auto rows = line.getLineBoundsY();
            for (auto* run : line.runs)
            {
                if (run->colour != MivuColors::AppBlue || run->glyphs.isEmpty())
                    continue;

                const auto columns = run->getRunBoundsX();
                boxes.add (juce::Rectangle<float> (line.lineOrigin.x + columns.getStart(), rows.getStart(),
                             columns.getLength(), rows.getLength()));
                break;
            }
        }

        return boxes;
    }
}
