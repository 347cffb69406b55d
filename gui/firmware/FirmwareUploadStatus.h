#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/MivuTextButton.h"

// Runs a firmware update from the feed and shows how it goes: creating it
// requests the feed's newest version. While the update runs it cannot be
// closed; the dots circle, and a quit that waits for the running file says
// so. A failure offers another try, a success closes.
class FirmwareUploadStatus : public DialogBase,
                             private juce::Timer
{
public:
    enum State : int
    {
        updating = 0,
        failed = 1,
        succeeded = 2
    };

    explicit FirmwareUploadStatus (juce::ValueTree runtimeRoot);
    ~FirmwareUploadStatus() override;

    inline static const juce::String title { "FIRMWARE UPDATE" };
    inline static const juce::String updatingText { "Updating...\nTalk amongst yourselves." };
    inline static const juce::String failedText { "An error occurred during the firmware update." };
    inline static const juce::String succeededText { "Nailed it!" };
    inline static const juce::String finishingBeforeQuitText { "Finishing the update,\nthen quitting." };
    inline static const juce::Colour succeededDotColour { 0xff5ecd89 };
    inline static const juce::Colour failedDotColour { 0xffe79290 };
    static constexpr int timerIntervalMs = 400;
    static constexpr float dotsRotation = 1.17f;

    int state = updating;
    // A quit waits for the update (shown while updating).
    bool quitWaiting = false;
    MivuGUI::MivuTextButton actionButton { MivuGUI::MivuTextButton::Primary };
    int currentDot = 0;
    int numDots = 8;
    juce::Rectangle<float> dotsArea;
    juce::Array<juce::Point<float>> dotCentres;
    juce::Rectangle<int> titleArea;
    int textBaseline = 0;
    int textMaxLineWidth = 0;

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> card) override;
    void resizeDialog (juce::Rectangle<float> card) override;
    float getDialogRatio() override { return 0.53f; }

    // Advances the bright dot and repaints (the 400 ms timer's tick).
    void timerCallback() override;

private:
    void statusChanged (const juce::String& status);
    void requestNewestVersion();

    MivuRuntimeProperties mivuRuntimeProperties;
    MivuProperties mivuProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUploadStatus)
};
