#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One button of the MIDI mode and connection selectors: a rounded pill, blue
// and outlined while lit. It acts on the mouse-up alone, since the settings
// list hands a click on a row to it as one mouse-up.
class SelectorModeButton : public juce::Button
{
public:
    // Named namePrefix + the text with spaces as "_".
    SelectorModeButton (const juce::String& namePrefix, const juce::String& text);

    juce::String text;

    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectorModeButton)
};
