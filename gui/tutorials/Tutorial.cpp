#include "gui/tutorials/Tutorial.h"

Tutorial::Tutorial (juce::StringArray stringsToUse, juce::ValueTree runtimeRootToUse, const VideoRoundCornerInfo& info)
    : cornerInfo (info), runtimeRoot (std::move (runtimeRootToUse)), strings (std::move (stringsToUse))
{
}

Tutorial::~Tutorial() = default;

void Tutorial::reset()
{
    // The old player goes first, so two never share the audio output.
    player.reset();
    player = std::make_unique<VideoPlaybackComponent> (runtimeRoot, getString (previewUrlIndex), getString (videoUrlIndex),
                                                       true, getName(), cornerInfo);

    player->onPreviewLoaded = [this]
    {
        if (onLayoutNeeded)
            onLayoutNeeded();
    };
    player->onPlayStateChanged = [this]
    {
        if (onPlayStateChanged)
            onPlayStateChanged();
    };

    addAndMakeVisible (*player);
    resized();
}

void Tutorial::resized()
{
    if (player == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    float ratio = 0.0f;

    if (player->isVideoLoaded())
    {
        const auto size = player->getClip()->getVideoSize();
        ratio = size.getHeight() > 0 ? (float) size.getWidth() / (float) size.getHeight() : ratioWithoutHeight;
    }
    else
    {
        const auto poster = player->getPreviewImage();
        if (poster.isValid() && poster.getWidth() >= minimumPosterWidth && poster.getHeight() > 0)
            ratio = (float) poster.getWidth() / (float) poster.getHeight();
    }

    if (! (ratio > 0.0f))
    {
        player->setBounds (0, 0, w, h);
        return;
    }

    const float fitted = ratio * (float) h;
    const int fittedWidth = (int) std::min (fitted, (float) w);
    const int fittedHeight = fitted <= (float) w ? h : (int) ((float) h / fitted * (float) w);
    player->setBounds (w / 2 - fittedWidth / 2, h / 2 - fittedHeight / 2, fittedWidth, fittedHeight);
}

void Tutorial::paint (juce::Graphics& g)
{
    if (auto gradient = cornerInfo.getBackgroundGradient (*this))
    {
        g.setGradientFill (*gradient);
        g.fillAll();
    }
}
