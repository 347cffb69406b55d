#include "gui/widgets/PageSelectorButtonLAF.h"

void PageSelectorButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    auto area = button.getLocalBounds().toFloat();
    area = area.withSizeKeepingCentre (juce::jmax (0.0f, area.getWidth() - 2.0f), juce::jmax (0.0f, area.getHeight() - 2.0f));

    if (button.getToggleState())
    {
        g.setColour (selectedFill());
        g.fillEllipse (area);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawEllipse (area, 1.5f);
}
