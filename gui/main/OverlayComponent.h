#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The translucent white layer behind the settings panel; a click on it
// reports to its owner.
class OverlayComponent : public juce::Component
{
public:
    OverlayComponent();
    ~OverlayComponent() override;

    // Spelled out: a copy of a juce::Colours constant taken during static
    // initialisation may run before that constant is built.
    inline static const juce::Colour veilColour { 0x99ffffff };

    std::function<void()> onClick;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayComponent)
};
