#include "gui/video/PlayButton.h"

#include "BinaryData.h"

PlayButton::PlayButton()
    : juce::Button ("PlayButton"),
      picture (juce::Drawable::createFromImageData (BinaryData::play_button_video_svg,
                                                    (size_t) BinaryData::play_button_video_svgSize))
{
}

void PlayButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (picture != nullptr)
        picture->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
