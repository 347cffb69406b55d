#include "gui/widgets/MivuImageSelector.h"

#include "gui/widgets/MivuColors.h"

MivuImageSelector::MivuImageSelector() = default;
MivuImageSelector::~MivuImageSelector() = default;

DefaultImageDialog* MivuImageSelector::openDefaultImageDialog()
{
    defaultImageDialog = std::make_unique<DefaultImageDialog> (true);
    defaultImageDialog->onImageChosen = [this] (const juce::Image& chosen)
    {
        if (chosen.isValid() && chosen != image)
        {
            image = chosen;
            repaint();
        }
    };
    return defaultImageDialog.get();
}

void MivuImageSelector::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void MivuImageSelector::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (! image.isValid())
    {
        g.setColour (MivuColors::InputFieldBackground);
        g.fillRoundedRectangle (bounds, 5.0f);
        return;
    }

    juce::Path clip;
    clip.addRoundedRectangle (bounds, 5.0f);
    g.reduceClipRegion (clip);
    g.drawImage (image, bounds, juce::RectanglePlacement::stretchToFit);
}
