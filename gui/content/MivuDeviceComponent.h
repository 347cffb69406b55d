#pragma once

#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/widgets/ModeQuantizeIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

// One mode's panel of the home view: its artwork with a highlight that rises
// while the home view emphasises it and fades otherwise, its name in the
// mode's colour and its quantize icon. A click inside the round art selects
// the mode; the clear button erases the active mode's loop.
class MivuDeviceComponent : public juce::Component,
                            private juce::Timer
{
public:
    // Shown on the active mode's panel while its loop holds events.
    class ClearButton : public juce::Button
    {
    public:
        explicit ClearButton (MivuDeviceComponent& owner);
        ~ClearButton() override;

        void init (juce::ValueTree runtimeRoot, MivuMode::ModeId mode, std::unique_ptr<juce::Drawable> icon);

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        bool hasLoop() const noexcept { return loopHeld.load(); }
        float getIconOpacity() const noexcept { return iconOpacity; }
        bool isFadingIn() const noexcept { return fadingIn; }

        // Set by the panel's highlight.
        void setIconState (float opacity, bool isFadingIn);

    private:
        // Full presses only while the icon is there and not fading out;
        // otherwise a press belongs to the panel underneath.
        bool takesPresses() const noexcept;

        MivuDeviceComponent& owner;
        MivuProperties deviceProperties;
        MivuLoopData* loopData = nullptr;
        float iconOpacity = 0.0f;
        bool fadingIn = false;
        std::unique_ptr<juce::Drawable> icon;
        std::atomic<bool> loopHeld { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClearButton)
    };

    static constexpr int highlightIntervalMs = 33;

    MivuDeviceComponent();
    ~MivuDeviceComponent() override;

    // mode is one of Drums to Lead; the persistent root is not used.
    void init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot, MivuMode::ModeId mode);

    void updateActiveMode (MivuMode::ModeId activeMode);

    void mouseDown (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The home view's layouts set the emphasis and restart the highlight.
    void setEmphasised (bool shouldBeEmphasised) noexcept { emphasised = shouldBeEmphasised; }
    bool isEmphasised() const noexcept { return emphasised; }
    void startHighlight() { startTimer (highlightIntervalMs); }
    bool isHighlightRunning() const noexcept { return isTimerRunning(); }

    // One tick of the highlight: what the timer runs.
    void highlightStep();

    MivuMode::ModeId getMode() const noexcept { return mode; }
    bool isActiveMode() const noexcept { return activeModeFlag; }
    float getHighlightLevel() const noexcept { return level; }
    const juce::String& getNameText() const noexcept { return nameText; }
    juce::Colour getTextColour() const noexcept { return textColour; }
    juce::Rectangle<float> getBaseArtBounds() const noexcept { return baseArtBounds; }
    juce::Rectangle<float> getTextBounds() const noexcept { return textBounds; }

    ClearButton clearButton { *this };
    ModeQuantizeIcon quantizeIcon;

private:
    void timerCallback() override { highlightStep(); }

    juce::String currentContentView() const;
    int deviceActiveMode() const;

    UiProperties uiProperties;
    MivuProperties deviceProperties;
    MivuMode::ModeId mode = MivuMode::noMode;

    std::unique_ptr<juce::Drawable> baseArt, radialArt, glowArt, shadowArt;
    juce::String nameText;
    juce::Colour textColour;
    bool activeModeFlag = false;

    juce::Rectangle<float> artBounds, baseArtBounds, radialArtBounds, textBounds;
    juce::Path hitPath;

    float level = 0.0f;
    bool emphasised = false;
    const float highlightStepSize = 1.0f / 30.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivuDeviceComponent)
};
