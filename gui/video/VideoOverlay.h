#pragma once

#include "gui/video/PlayButton.h"
#include "gui/video/VideoRoundCornerInfo.h"
#include "gui/widgets/MivuWaitingAnimation.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VideoPlaybackComponent;

// Lies over a video player and carries its controls: the centred play
// button, the position slider in a bar that slides out of view when the
// mouse rests elsewhere, and the waiting animation of the downloads. It also
// darkens the bar while the video plays and masks the video's corners with
// the background so that they look rounded.
class VideoOverlay : public juce::Component,
                     private juce::Timer
{
public:
    class PositionSliderLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle style, juce::Slider& slider) override;
    };

    VideoOverlay (VideoPlaybackComponent& owner, const VideoRoundCornerInfo& cornerInfo);
    ~VideoOverlay() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    MivuWaitingAnimation& getWaitingAnimation() noexcept { return waitingAnimation; }
    PlayButton& getPlayButton() noexcept { return playButton; }
    juce::Slider& getPositionSlider() noexcept { return positionSlider; }
    juce::Rectangle<int> getControlArea() const noexcept { return controlArea; }
    float getControlVisibility() const noexcept { return controlVisibility; }

    static constexpr int timerPeriodMs = 33;

private:
    void timerCallback() override;

    MivuWaitingAnimation waitingAnimation;
    PlayButton playButton;
    juce::Slider positionSlider;
    VideoPlaybackComponent& owner;
    float controlVisibility = 1.0f;
    const float fadeStep = 0.15f;
    int countdown = 1500;
    const int countdownReset = 1500;
    juce::Rectangle<int> controlArea;
    VideoRoundCornerInfo cornerInfo;
    juce::Point<int> lastMousePosition;
    PositionSliderLAF sliderLook;

    JUCE_DECLARE_NON_COPYABLE (VideoOverlay)
};
