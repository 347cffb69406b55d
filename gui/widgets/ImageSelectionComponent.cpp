#include "gui/widgets/ImageSelectionComponent.h"

#include "platform/NativeFileChooser.h"

ImageSelectionComponent::ImageSelectionComponent (juce::Colour labelColour, juce::Colour empty)
    : emptyColour (empty)
{
    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (16.0f));
    label.setColour (juce::Label::textColourId, labelColour);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

ImageSelectionComponent::~ImageSelectionComponent() = default;

void ImageSelectionComponent::mouseUp (const juce::MouseEvent&)
{
    if (pickingDisabled)
        return;

    // The chooser runs without blocking: by its answer the dialog holding
    // this tile may have been closed and deleted.
    NativeFileChooser::chooseAsync ({ NativeFileChooser::Mode::openFile, chooserTitle, {}, chooserPatterns },
                                    [safe = juce::Component::SafePointer<ImageSelectionComponent> (this)] (juce::File file)
    {
        if (safe != nullptr)
            safe->takeChosenFile (file);
    });
}

void ImageSelectionComponent::takeChosenFile (const juce::File& file)
{
    if (file == juce::File())
        return;

    // An unreadable file leaves an invalid picture: the label stays.
    auto loaded = juce::ImageCache::getFromFile (file);
    image = loaded.isValid() ? loaded.convertedToFormat (juce::Image::ARGB)
                                     .rescaled (imageSize, imageSize, juce::Graphics::highResamplingQuality)
                             : juce::Image();

    if (image.isValid())
        label.setVisible (false);

    repaint();

    if (onImageChanged)
        onImageChanged();
}

void ImageSelectionComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (image.isValid())
    {
        juce::Path clip;
        clip.addRoundedRectangle (bounds, 5.0f);
        g.reduceClipRegion (clip);
        g.drawImage (image, bounds, juce::RectanglePlacement::stretchToFit);
        return;
    }

    g.setColour (emptyColour);
    g.fillRoundedRectangle (bounds, 5.0f);
}

void ImageSelectionComponent::resized()
{
    label.setBounds (getLocalBounds());
}
