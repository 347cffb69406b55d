#include "gui/settings/SelectorModeButton.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

SelectorModeButton::SelectorModeButton (const juce::String& namePrefix, const juce::String& buttonText)
    : juce::Button (namePrefix + buttonText.replaceCharacter (' ', '_')), text (buttonText)
{
}

void SelectorModeButton::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void SelectorModeButton::paintButton (juce::Graphics& g, bool, bool)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const juce::Rectangle<float> area (1.0f, 5.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 10.0f));
    const float corner = 0.35f * area.getHeight();
    const bool on = getToggleState();

    g.setColour (on ? MivuColors::AppBlue : juce::Colour (0x1affffff));
    g.fillRoundedRectangle (area, corner);

    g.setColour (juce::Colours::white);
    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (0.45f * area.getHeight()));
    g.drawText (text, area, juce::Justification::centred, true);

    if (on)
        g.drawRoundedRectangle (area, corner, 2.0f);
}
