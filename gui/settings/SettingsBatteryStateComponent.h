#pragma once

#include "device/MivuProperties.h"
#include "gui/settings/SettingEntryComponentElement.h"

#include <memory>

// The battery level of the "Battery Status" row: a bar in red, yellow or
// green, growing upwards behind a battery-shaped mask. It follows
// "batteryChargePercent" from the first change on; the stored value is not
// read at init, so it shows 0 until the device reports.
class SettingsBatteryStateComponent : public SettingEntryComponentElement
{
public:
    SettingsBatteryStateComponent();
    ~SettingsBatteryStateComponent() override;

    void init (juce::ValueTree runtimeTree);

    MivuProperties deviceProperties;
    float chargePercent = 0.0f;
    std::unique_ptr<juce::Drawable> mask;
    juce::Colour fullColour { 0xff92ea4a };
    juce::Colour halfColour { 0xfffff545 };
    juce::Colour lowColour { 0xffe56f72 };

    juce::Colour barColour() const;

    void paint (juce::Graphics& g) override;
    float getWidthOverHeight() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsBatteryStateComponent)
};
