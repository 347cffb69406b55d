#pragma once

#include "gui/settings/SettingEntryComponentElement.h"

#include <functional>
#include <memory>
#include <vector>

// The "Pitch Bend Scaling" selector: four round buttons, 0 % to 100 %, spread
// over the row and joined by thin lines; the lit one reports its command value.
class PitchBendRangeComponent : public SettingEntryComponentElement
{
public:
    class RangeButton : public juce::Button
    {
    public:
        RangeButton (const juce::String& text, int commandValue);

        juce::String text;
        int commandValue = 0;

        // Acts on the mouse-up alone, like the other settings controls.
        void mouseUp (const juce::MouseEvent&) override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    PitchBendRangeComponent();
    ~PitchBendRangeComponent() override;

    std::function<void (int)> onRangeChanged;
    std::vector<std::unique_ptr<RangeButton>> buttons;
    std::vector<juce::Line<float>> lines;

    static const std::vector<int>& displayValues();
    static const std::vector<int>& commandValues();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void select (RangeButton* button);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchBendRangeComponent)
};
