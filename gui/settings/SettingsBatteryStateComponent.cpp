#include "gui/settings/SettingsBatteryStateComponent.h"

#include "BinaryData.h"

SettingsBatteryStateComponent::SettingsBatteryStateComponent()
    : mask (juce::Drawable::createFromImageData (BinaryData::MivuBatteryMask_svg, (size_t) BinaryData::MivuBatteryMask_svgSize))
{
}

SettingsBatteryStateComponent::~SettingsBatteryStateComponent() = default;

void SettingsBatteryStateComponent::init (juce::ValueTree runtimeTree)
{
    deviceProperties.wrap (runtimeTree);

    // The level may be written off the message thread; the posted update is
    // dropped when the indicator has gone by the time it runs.
    deviceProperties.onBatteryChargePercentChange = [safeThis = juce::Component::SafePointer<SettingsBatteryStateComponent> (this)] (juce::uint8 percent)
    {
        juce::MessageManager::callAsync ([safeThis, percent]
        {
            if (safeThis == nullptr)
                return;

            safeThis->chargePercent = (float) percent;
            safeThis->repaint();
        });
    };

    deviceProperties.startListening();
}

juce::Colour SettingsBatteryStateComponent::barColour() const
{
    if (chargePercent < 20.0f)
        return lowColour;

    return chargePercent < 50.0f ? halfColour : fullColour;
}

float SettingsBatteryStateComponent::getWidthOverHeight()
{
    return widthOverHeightOf (mask.get());
}

void SettingsBatteryStateComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float margin = 0.11f * h;
    const float inner = juce::jmax (h - 2.0f * margin, 0.0f);
    const float bar = juce::jmin (inner, chargePercent / 100.0f * inner);

    g.setColour (barColour());
    g.fillRect (0.0f, margin + inner - bar, w, bar);

    if (mask != nullptr)
        mask->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}
