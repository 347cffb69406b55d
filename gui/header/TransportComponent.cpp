#include "gui/header/TransportComponent.h"

#include "BinaryData.h"

namespace
{
    std::unique_ptr<juce::Drawable> svg (const char* data, int size)
    {
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }

    // Both buttons draw their icon inset by a quarter of their height.
    void drawIcon (juce::Graphics& g, juce::Drawable* icon, int w, int h, float opacity)
    {
        if (icon == nullptr)
            return;

        const float inset = 0.25f * (float) h;
        const juce::Rectangle<float> area (inset, inset,
                                           juce::jmax (0.0f, (float) w - 0.5f * (float) h),
                                           juce::jmax (0.0f, (float) h - 0.5f * (float) h));
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, opacity);
    }
}

//==============================================================================
TransportComponent::PlayButton::PlayButton()
    : pauseIcon (svg (BinaryData::HeaderPauseButton_svg, BinaryData::HeaderPauseButton_svgSize)),
      playIcon (svg (BinaryData::HeaderPlayButton_svg, BinaryData::HeaderPlayButton_svgSize))
{
    setName ("PlayButton");
}

TransportComponent::PlayButton::~PlayButton() = default;

void TransportComponent::PlayButton::paint (juce::Graphics& g)
{
    drawIcon (g, iconIndex == 0 ? pauseIcon.get() : playIcon.get(), getWidth(), getHeight(),
              isEnabled() ? 1.0f : 0.4f);
}

void TransportComponent::PlayButton::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    stopTimer();

    // Only a looper that runs can be held to its long-press command.
    if (iconIndex == 0)
        startTimer (longPressTimeMs);
}

void TransportComponent::PlayButton::timerCallback()
{
    longPressFlag = true;
    stopTimer();

    if (onLongPress)
        onLongPress();
}

void TransportComponent::PlayButton::enablementChanged()
{
    // A press cut off by a disconnect neither fires later nor swallows the
    // first click after the next connect.
    if (! isEnabled())
    {
        stopTimer();
        longPressFlag = false;
    }

    repaint();
}

void TransportComponent::PlayButton::mouseUp (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    stopTimer();

    if (longPressFlag)
    {
        longPressFlag = false;
        return;
    }

    if (onClick)
        onClick();
}

//==============================================================================
TransportComponent::RecordButton::RecordButton()
    : juce::Button ("RecordButton"),
      recordIcon (svg (BinaryData::HeaderRecordButton_svg, BinaryData::HeaderRecordButton_svgSize))
{
}

TransportComponent::RecordButton::~RecordButton() = default;

void TransportComponent::RecordButton::startBlinking()
{
    // The fade goes on from wherever it stands.
    risingFlag = false;
    startTimerHz (blinkRate);
}

void TransportComponent::RecordButton::stopBlinking()
{
    stopTimer();
    alpha = 1.0f;
    repaint();
}

void TransportComponent::RecordButton::blinkStepTick()
{
    alpha += risingFlag ? blinkStep : -blinkStep;

    if (alpha <= 0.0f || alpha >= 1.0f)
    {
        alpha = juce::jlimit (0.0f, 1.0f, alpha);
        risingFlag = ! risingFlag;
    }

    repaint();
}

void TransportComponent::RecordButton::paintButton (juce::Graphics& g, bool, bool)
{
    drawIcon (g, recordIcon.get(), getWidth(), getHeight(), isEnabled() ? alpha : 0.4f);
}

//==============================================================================
TransportComponent::TransportComponent()
{
    setName ("TransportComponent");

    addAndMakeVisible (playButton);
    addAndMakeVisible (recordButton);

    playButton.setEnabled (false);
    playButton.onClick = [this] { handleTransportButton (&playButton); };
    playButton.onLongPress = [this] { handleTransportButton (&playButton); };

    recordButton.addListener (this);
    recordButton.setEnabled (false);
}

TransportComponent::~TransportComponent()
{
    recordButton.removeListener (this);
}

void TransportComponent::init (juce::ValueTree, juce::ValueTree runtimeRoot)
{
    deviceProperties.wrap (runtimeRoot);

    deviceProperties.onTransportStateChange = [this] (juce::uint8 state)
    {
        // Shown after the notification that brought it has finished, with
        // the state seen then.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TransportComponent> (this), state]
        {
            if (safe != nullptr)
                safe->transportStateChanged (state);
        });
    };

    deviceProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        const bool connected = status == MivuProperties::connected;
        playButton.setEnabled (connected);
        recordButton.setEnabled (connected);
        repaint();
    };

    deviceProperties.startListening();
}

void TransportComponent::buttonClicked (juce::Button* button)
{
    if (button == &recordButton)
        handleTransportButton (&recordButton);
}

int TransportComponent::commandFor (unsigned char state, bool isPlayButton, bool longPress)
{
    if (state > LPR_OVERDUB)
        return -1;

    if (isPlayButton)
    {
        if (longPress)
            return 7;

        return state == LPR_PLAYING ? 6 : 5;
    }

    return state == LPR_OVERDUB ? 5 : 1;
}

void TransportComponent::handleTransportButton (juce::Component* button)
{
    const bool isPlay = button == &playButton;

    if (! isPlay && button != &recordButton)
        return;

    const auto state = (unsigned char) ValueTreeWrapper::readValue<int> (deviceProperties.getValueTree(),
                                                                         MivuProperties::TransportStatePropertyId);
    const int command = commandFor (state, isPlay, isPlay && playButton.longPressFlag);

    if (command < 0)
        return;

    // Every press reaches the device, the same command twice in a row too.
    ValueTreeWrapper::ScopedOnlyNotifyOnChange everyWrite (deviceProperties, false);
    deviceProperties.setValue<int> (command, MivuProperties::TransportCommandPropertyId, true);
}

void TransportComponent::transportStateChanged (unsigned char state)
{
    const bool running = state == LPR_RECORDING || state == LPR_PLAYING || state == LPR_OVERDUB;
    const bool blinking = state == LPR_RECORDING || state == LPR_OVERDUB;

    playButton.iconIndex = running ? 0 : 1;
    playButton.repaint();

    if (blinking)
        recordButton.startBlinking();
    else
        recordButton.stopBlinking();
}

void TransportComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int s = (int) ((double) h * 0.9);
    const int half = juce::jmin (w, (int) ((double) w * 0.5));

    playButton.setBounds (half / 2 - s / 2, h / 2 - s / 2, s, s);
    recordButton.setBounds (half + (w - half) / 2 - s / 2, h / 2 - s / 2, s, s);
}
