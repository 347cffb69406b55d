#include "gui/video/VideoOverlay.h"
#include "gui/video/VideoPlaybackComponent.h"

#include "BinaryData.h"

void VideoOverlay::PositionSliderLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                        float sliderPos, float, float,
                                                        juce::Slider::SliderStyle, juce::Slider&)
{
    const auto bar = juce::ImageCache::getFromMemory (BinaryData::Video_PlaybarBg_png, BinaryData::Video_PlaybarBg_pngSize);
    if (bar.isValid())
        g.drawImage (bar, juce::Rectangle<int> (x, y, width, height).toFloat(), juce::RectanglePlacement::centred);

    const auto head = juce::ImageCache::getFromMemory (BinaryData::Video_Playhead_png, BinaryData::Video_Playhead_pngSize);
    if (head.isValid())
    {
        const float side = std::min (0.6f * (float) height, 20.0f);
        const juce::Rectangle<float> square (sliderPos - side / 2.0f, (float) y + (float) height / 2.0f - side / 2.0f, side, side);
        g.drawImage (head, square, juce::RectanglePlacement::centred);
    }
}

VideoOverlay::VideoOverlay (VideoPlaybackComponent& ownerToUse, const VideoRoundCornerInfo& cornerInfoToUse)
    : owner (ownerToUse), cornerInfo (cornerInfoToUse)
{
    setName ("VideoOverlay");

    waitingAnimation.setVisible (true);
    addAndMakeVisible (waitingAnimation);

    addChildComponent (playButton);
    playButton.onClick = [this] { owner.setPlaying (! owner.isPlaying()); };

    addChildComponent (positionSlider);
    positionSlider.setName ("TransportSlider");
    positionSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    positionSlider.setLookAndFeel (&sliderLook);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    positionSlider.onValueChange = [this]
    {
        const double rate = owner.getTransportSampleRate();
        if (rate > 0)
            owner.getTransport().setNextReadPosition ((juce::int64) (positionSlider.getValue() * rate));
    };

    startTimer (timerPeriodMs);
}

VideoOverlay::~VideoOverlay()
{
    stopTimer();
    positionSlider.setLookAndFeel (nullptr);
}

void VideoOverlay::mouseMove (const juce::MouseEvent& event)
{
    if (event.getPosition() != lastMousePosition)
    {
        lastMousePosition = event.getPosition();
        countdown = countdownReset;
    }
}

void VideoOverlay::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    const bool playing = owner.isPlaying();

    if (getLocalBounds().contains (position) && ! controlArea.contains (position) && playing)
    {
        // A click on a video whose bar is leaving first brings the bar back.
        if (controlVisibility != 1.0f)
            countdown = countdownReset;
        else
            playButton.setToggleState (! playButton.getToggleState(), juce::sendNotification);
        return;
    }

    // Clicks on the bar of a playing video belong to the slider.
    if (playing)
        return;

    playButton.setToggleState (! playButton.getToggleState(), juce::sendNotification);
}

void VideoOverlay::timerCallback()
{
    const bool counting = countdown > timerPeriodMs;
    // Kept from running below zero in a long session.
    countdown = std::max (0, countdown - timerPeriodMs);

    if (counting)
    {
        controlVisibility = 1.0f;
    }
    else
    {
        const auto mouse = getLocalPoint (nullptr, juce::Desktop::getMousePosition());
        const bool onBar = controlArea.contains (mouse);

        if (controlVisibility > 0.0f)
            controlVisibility = onBar ? 1.0f : controlVisibility - fadeStep;
        else if (onBar)
            controlVisibility = 1.0f;
    }

    if (! positionSlider.isMouseButtonDown())
    {
        const double rate = owner.getTransportSampleRate();
        const double seconds = owner.isVideoLoaded() && rate > 0
                                   ? (double) owner.getTransport().getNextReadPosition() / rate
                                   : 0.0;
        positionSlider.setValue (seconds, juce::dontSendNotification);
    }

    controlVisibility = juce::jlimit (0.0f, 1.0f, controlVisibility);
    resized();
}

void VideoOverlay::resized()
{
    const int w = getWidth(), h = getHeight();
    const double d = std::min (0.15 * h, 130.0);
    const int bar = std::min (h, (int) d);

    controlArea = { 0, h - bar + (int) ((1.0f - controlVisibility) * (float) bar), w, bar };

    const int sliderWidth = (int) (0.9 * w), sliderHeight = (int) (0.5 * d);
    positionSlider.setBounds (w / 2 - sliderWidth / 2,
                              (int) (-0.0125 * h) + controlArea.getY() + bar / 2 - sliderHeight / 2,
                              sliderWidth, sliderHeight);

    const int button = (int) std::min (0.2 * h, 150.0);
    playButton.setBounds (w / 2 - button / 2, h / 2 - button / 2, button, button);

    const int animation = (int) std::min (0.4 * h, 200.0);
    waitingAnimation.setBounds (w / 2 - animation / 2, h / 2 - animation / 2, animation, animation);
}

void VideoOverlay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float corner = 0.05f * (float) getHeight();

    if (owner.isPlaying())
    {
        g.setColour (juce::Colour (0x99000000));
        g.fillRect (controlArea);
    }
    else if (! owner.hasPreviewImage())
    {
        g.setColour (juce::Colour (0x0dffffff));
        g.fillRoundedRectangle (bounds, corner);
    }

    if (const auto background = cornerInfo.getBackgroundGradient (*this))
    {
        // Everything outside the rounded outline takes the background.
        g.setGradientFill (*background);
        g.drawRoundedRectangle (bounds, corner, corner);
        g.drawRect (bounds.expanded (corner / 2.0f), corner);
    }
}
