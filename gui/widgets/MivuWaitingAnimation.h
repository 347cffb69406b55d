#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

// The waiting indicator: a blue wedge turning behind a picture of the device,
// growing with the progress from a thin sliver (0) to a full disc (1).
class MivuWaitingAnimation : public juce::Component, private juce::Timer
{
public:
    MivuWaitingAnimation();
    ~MivuWaitingAnimation() override;

    // Written by the owner or a download thread, read when painting. Values
    // outside 0 to 1 are not corrected here.
    std::atomic<float> progress { 0.0f };

    void paint (juce::Graphics& g) override;

    static constexpr juce::uint32 wedgeColour = 0xff1aabe1;

private:
    void timerCallback() override;

    std::unique_ptr<juce::Drawable> picture;
    float angle = 0.0f;
    const float angleStep = 0.06283186f; // one turn in 100 ticks

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivuWaitingAnimation)
};
