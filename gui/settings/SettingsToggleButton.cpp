#include "gui/settings/SettingsToggleButton.h"

#include "BinaryData.h"

SettingsToggleButton::SettingsToggleButton()
    : inactiveImage (juce::Drawable::createFromImageData (BinaryData::MivuToggleButton_inactive_svg,
                                                          (size_t) BinaryData::MivuToggleButton_inactive_svgSize)),
      activeImage (juce::Drawable::createFromImageData (BinaryData::MivuToggleButton_active_svg,
                                                        (size_t) BinaryData::MivuToggleButton_active_svgSize))
{
}

SettingsToggleButton::~SettingsToggleButton()
{
    stopTimer();
}

void SettingsToggleButton::mouseUp (const juce::MouseEvent&)
{
    if (isPending)
        return;

    isOn = ! isOn;

    if (onToggle)
        onToggle (isOn);

    repaint();
}

void SettingsToggleButton::timerCallback()
{
    isPending = false;
    stopTimer();
    repaint();
}

float SettingsToggleButton::getWidthOverHeight()
{
    return widthOverHeightOf (inactiveImage.get());
}

void SettingsToggleButton::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area (1.0f, 0.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f), (float) getHeight());
    auto* image = isOn ? activeImage.get() : inactiveImage.get();
    if (image == nullptr)
        return;

    // The pictures are drawn the other way round from how they are stored.
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, area.getCentreX(), area.getCentreY()));
    image->drawWithin (g, area, juce::RectanglePlacement::centred, isPending ? 0.25f : 1.0f);
}
