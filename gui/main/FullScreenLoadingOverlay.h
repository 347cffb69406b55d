#pragma once

#include "device/MivuProperties.h"
#include "gui/widgets/MivuWaitingAnimation.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Covers the whole window while the device is busy with a transfer: a white
// veil that takes every click, the turning waiting indicator in the middle
// and the device's progress message under it.
class FullScreenLoadingOverlay : public juce::Component, private juce::Timer
{
public:
    FullScreenLoadingOverlay();
    ~FullScreenLoadingOverlay() override;

    // Follows "progressMessage" of the device tree under the run-time root
    // from now on; what it said before is not shown.
    void init (juce::ValueTree runtimeRoot);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // For a transfer a tile started: the indicator goes into the tile's
    // picture (`picture`, in the overlay's coordinates) and the message
    // under the tile (`keepClear`; above it where there is no room below),
    // so the tile's name stays in sight. Empty rectangles bring back the
    // window's middle.
    void setIndicatorPlace (juce::Rectangle<int> picture, juce::Rectangle<int> keepClear);

    const juce::String& getMessage() const noexcept { return message; }
    juce::Rectangle<int> getTextBand() const;

    // Spelled out: a copy of a juce::Colours constant taken during static
    // initialisation may run before that constant is built.
    inline static const juce::Colour veilColour { 0x80ffffff };
    inline static const juce::Colour shadowColour { 0xbf000000 };

    MivuWaitingAnimation waitingAnimation;

private:
    void timerCallback() override;

    MivuProperties mivuProperties;
    const float phaseLimit = 1.0f;
    const float phaseStep = 0.005f;
    float phase = 0.1f;
    juce::String message;
    juce::Rectangle<int> placedPicture, placedClear;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullScreenLoadingOverlay)
};
