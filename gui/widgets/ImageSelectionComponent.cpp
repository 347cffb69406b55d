#include "gui/widgets/ImageSelectionComponent.h"

#include "foundation/CoverImageHelper.h"
#include "foundation/DebugLog.h"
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

    // An unreadable file leaves an invalid picture: the label stays. The
    // bytes go to the cover decoder, not JUCE's readers: a corrupt picture
    // crashes those, and they allocate whatever size a header states.
    juce::Image loaded;
    juce::MemoryBlock bytes;
    if (file.getSize() > maxFileBytes)
        DebugLog ("ImageSelectionComponent", "\"" + file.getFullPathName() + "\" is not read as a cover: it is larger than "
                                                 + juce::String (maxFileBytes) + " bytes");
    else if (! file.loadFileAsData (bytes) || (loaded = CoverImageHelper::decodeCover (bytes.getData(), bytes.getSize())).isNull())
        DebugLog ("ImageSelectionComponent", "\"" + file.getFullPathName() + "\" is no PNG or JPEG picture that can be read, within "
                                                 + juce::String (CoverImageHelper::maxCoverSide) + " pixels a side");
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
