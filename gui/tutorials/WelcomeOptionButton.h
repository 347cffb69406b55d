#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace WelcomeScreen
{
    // The pill-shaped button of the welcome overlay.
    class WelcomeOptionButton : public juce::ToggleButton
    {
    public:
        explicit WelcomeOptionButton (const juce::String& text);

        juce::Colour fillColour { 0xff4baadc };
        juce::Colour textColour { 0xfffefefe };
        juce::Rectangle<float> pill;
        float cornerSize = 3.0f;
        float textHeight = 15.0f;
        juce::String text;

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeOptionButton)
    };
}
