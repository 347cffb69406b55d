#pragma once

#include "platform/video/MediaClip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Shows a clip's picture for its position, fitted inside the bounds and
// centred on black. Opaque, and clicks go to what lies behind it.
class MediaPreview : public juce::Component,
                     private MediaClip::Listener
{
public:
    MediaPreview();
    ~MediaPreview() override;

    void setClip (std::shared_ptr<MediaClip> clip);
    std::shared_ptr<MediaClip> getClip() const { return clip; }

    void paint (juce::Graphics& g) override;

private:
    void mediaClipFrameChanged (MediaClip&) override;

    std::shared_ptr<MediaClip> clip;

    JUCE_DECLARE_NON_COPYABLE (MediaPreview)
};
