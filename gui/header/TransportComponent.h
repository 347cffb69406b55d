#pragma once

#include "device/MivuProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The looper's play/pause and record buttons at the left of the header. They
// show "transportState" and command the looper through "transportCommand";
// usable only while the device is connected.
class TransportComponent : public juce::Component,
                           public juce::Button::Listener
{
public:
    // Not a juce::Button: a press on the pause icon that lasts the long-press
    // time fires on its own, before the release, and the release then sends
    // nothing.
    class PlayButton : public juce::Component,
                       private juce::Timer
    {
    public:
        PlayButton();
        ~PlayButton() override;

        std::function<void()> onClick;
        std::function<void()> onLongPress;

        std::unique_ptr<juce::Drawable> pauseIcon;
        std::unique_ptr<juce::Drawable> playIcon;
        // 0 shows the pause icon, 1 the play icon.
        int iconIndex = 1;
        int longPressTimeMs = 500;
        bool longPressFlag = false;

        bool isLongPressPending() const { return isTimerRunning(); }

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void enablementChanged() override;

    private:
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayButton)
    };

    class RecordButton : public juce::Button,
                         private juce::Timer
    {
    public:
        RecordButton();
        ~RecordButton() override;

        std::unique_ptr<juce::Drawable> recordIcon;
        float alpha = 1.0f;
        bool risingFlag = false;
        int blinkRate = 30;
        float blinkStep = 1.0f / 24.0f;

        void startBlinking();
        void stopBlinking();
        bool isBlinking() const { return isTimerRunning(); }

        // One step of the blink, as the timer takes it.
        void blinkStepTick();

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        void timerCallback() override { blinkStepTick(); }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordButton)
    };

    enum LooperState : int
    {
        LPR_STOPPED = 0,
        LPR_PAUSED = 1,
        LPR_RECORDING = 2,
        LPR_PLAYING = 3,
        LPR_OVERDUB = 4
    };

    TransportComponent();
    ~TransportComponent() override;

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    void buttonClicked (juce::Button* button) override;
    void handleTransportButton (juce::Component* button);
    void transportStateChanged (unsigned char state);

    void resized() override;

    // The command a button sends in a looper state, -1 for none.
    static int commandFor (unsigned char state, bool isPlayButton, bool longPress);

    MivuProperties deviceProperties;
    PlayButton playButton;
    RecordButton recordButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportComponent)
};
