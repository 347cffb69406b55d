#pragma once

#include "gui/settings/SettingEntryComponentElement.h"

#include <functional>
#include <memory>

// The on/off switch of the settings rows, drawn from its two pictures turned
// half a round. After a change its owner marks it pending and starts its
// timer: until the timer fires it is dimmed and ignores clicks.
class SettingsToggleButton : public SettingEntryComponentElement,
                             public juce::Timer
{
public:
    SettingsToggleButton();
    ~SettingsToggleButton() override;

    std::function<void (bool)> onToggle;
    bool isOn = false;
    bool isPending = false;
    std::unique_ptr<juce::Drawable> inactiveImage;
    std::unique_ptr<juce::Drawable> activeImage;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    float getWidthOverHeight() override;
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsToggleButton)
};
