#include "gui/widgets/SelectableImage.h"

#include "gui/widgets/MivuColors.h"

SelectableImage::SelectableImage (const char* data, int size) : imageData (data), imageDataSize (size) {}

juce::Image SelectableImage::getImage() const
{
    return imageData != nullptr && imageDataSize > 0 ? juce::ImageCache::getFromMemory (imageData, imageDataSize) : juce::Image();
}

void SelectableImage::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void SelectableImage::resized()
{
    const int side = juce::jmin (getWidth(), getHeight());
    imageArea = juce::Rectangle<int> (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2, side, side).toFloat();
}

void SelectableImage::paint (juce::Graphics& g)
{
    if (imageArea.getWidth() > 1.0f)
        if (const auto image = getImage(); image.isValid())
            g.drawImage (image, imageArea, juce::RectanglePlacement::centred);

    // A frame in the dialog's colour masks the picture's corners.
    g.setColour (MivuColors::InfoDialogBackground);
    g.drawRoundedRectangle (imageArea, 8.0f, 5.0f);
    g.drawRect (imageArea, 2.0f);
}
