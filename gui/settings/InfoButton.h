#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small round "i" button of the settings panel's footer.
class InfoButton : public juce::Button
{
public:
    InfoButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoButton)
};
