#include "gui/browsers/LoopInfoDialog.h"

#include "foundation/CoverImageHelper.h"
#include "gui/browsers/InfoCardDrawing.h"
#include "gui/widgets/MivuColors.h"

namespace
{
    const juce::Colour bodyColour (0xbfffffff);
}

LoopInfoDialog::LoopInfoDialog (juce::ValueTree loop)
{
    loopEntry.wrap (loop);
}

LoopInfoDialog::~LoopInfoDialog() = default;

void LoopInfoDialog::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto loop = loopEntry.getValueTree();

    g.setColour (juce::Colours::white);
    g.setFont (titleFont);
    g.drawText (loop.getProperty (LoopEntry::NamePropertyId).toString().toUpperCase(), titleArea,
                juce::Justification::centred, true);

    InfoCardDrawing::drawCover (g, CoverImageHelper::getCoverImage (loop), defaultCoverImage, coverArea,
                                MivuColors::InfoDialogBackground);

    const int columnLeft = upperTextLine.x, columnWidth = upperTextLine.width, columnBottom = lowerTextLine.y;
    InfoCardDrawing::drawTags (g, loop.getProperty (LoopEntry::TagListPropertyId).toString(), tagFont,
                               columnLeft, columnBottom, columnWidth, bodyColour);

    const auto description = loop.getProperty (LoopEntry::DescriptionPropertyId).toString();
    if (description.isNotEmpty() && columnWidth > 0)
    {
        g.setColour (bodyColour);
        g.setFont (bodyTextFont);
        g.drawMultiLineText (description, (int) (dialogArea.getX() + 0.72f * dialogArea.getWidth()), columnBottom,
                             columnWidth, juce::Justification::left);
    }
}
