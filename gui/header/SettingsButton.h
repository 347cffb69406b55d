#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The logo at the right end of the header that opens and closes the
// settings panel. It looks the same in every state.
class SettingsButton : public juce::Button
{
public:
    SettingsButton();
    ~SettingsButton() override;

    std::unique_ptr<juce::Drawable> logo;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsButton)
};
