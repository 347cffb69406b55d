#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The full-window layer shown while no device is connected: it dims what
// lies below and says that the application is looking for the device.
class MivuDisconnectedComponent : public juce::Component
{
public:
    MivuDisconnectedComponent();

    void paint (juce::Graphics& g) override;

    inline static const juce::String text { "Trying to connect to Mivu" };

    // The point height the text is drawn in for a component of this size:
    // three quarters of a band a sixth of the height high, lowered in steps
    // of 0.1 until the text fits three quarters of the width.
    static float fittedPointHeight (float width, float height);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivuDisconnectedComponent)
};
