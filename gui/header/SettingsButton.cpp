#include "gui/header/SettingsButton.h"

#include "BinaryData.h"

SettingsButton::SettingsButton()
    : juce::Button ("SettingsButton"),
      logo (juce::Drawable::createFromImageData (BinaryData::A_LOGO_SETTINGS_svg, (size_t) BinaryData::A_LOGO_SETTINGS_svgSize))
{
}

SettingsButton::~SettingsButton() = default;

void SettingsButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (getWidth() <= 0 || logo == nullptr)
        return;

    logo->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}
