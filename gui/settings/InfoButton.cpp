#include "gui/settings/InfoButton.h"

InfoButton::InfoButton() : juce::Button ("InfoButton") {}

void InfoButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (highlighted ? juce::Colours::white : juce::Colour (0xb2ffffff));
    g.drawEllipse (bounds.reduced (1.0f), 1.0f);
    g.drawText ("i", bounds, juce::Justification::centred, false);
}
