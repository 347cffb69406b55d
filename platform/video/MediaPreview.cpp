#include "platform/video/MediaPreview.h"

MediaPreview::MediaPreview()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

MediaPreview::~MediaPreview()
{
    setClip (nullptr);
}

void MediaPreview::setClip (std::shared_ptr<MediaClip> newClip)
{
    if (clip == newClip)
        return;

    if (clip != nullptr)
        clip->removeListener (this);

    clip = std::move (newClip);

    if (clip != nullptr)
        clip->addListener (this);

    repaint();
}

void MediaPreview::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (clip == nullptr)
        return;

    const auto frame = clip->getCurrentFrame();
    if (frame.isValid())
        g.drawImageWithin (frame, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}

void MediaPreview::mediaClipFrameChanged (MediaClip&)
{
    repaint();
}
