#pragma once

#include "device/MivuProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

// "<", the device's active mode and ">": the buttons step the active mode
// between Drums and Lead.
class ModeSelector : public juce::Component
{
public:
    ModeSelector();
    ~ModeSelector() override;

    // Binds to the device tree under the run-time root, follows its
    // "activeMode" and shows the current one at once.
    void init (juce::ValueTree runtimeRoot);

    void resized() override;

    juce::TextButton previousButton;
    juce::TextButton nextButton;
    juce::Label modeLabel;

private:
    void showMode (MivuMode::ModeId mode);
    int currentMode() const;

    MivuProperties deviceProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSelector)
};
