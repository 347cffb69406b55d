#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The scale switch: "Maj" in blue when on, "min" in pink when off. With
// square left corners it joins the key box placed against it.
class MajorMinorButton : public juce::Button
{
public:
    explicit MajorMinorButton (bool roundLeftCorners);
    ~MajorMinorButton() override;

    juce::Font font;
    bool roundLeftCorners;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MajorMinorButton)
};
