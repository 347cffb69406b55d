#include "gui/header/LookAndFeel_MetronomeButton.h"

#include "gui/widgets/MivuColors.h"

juce::Colour LookAndFeel_MetronomeButton::backgroundFor (bool on, bool enabled)
{
    const auto colour = on ? MivuColors::AppBlue : MivuColors::EditorBg;
    return enabled ? colour : colour.withAlpha (disabledAlpha);
}

void LookAndFeel_MetronomeButton::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    const auto area = g.getClipBounds().toFloat();

    juce::Path shape;
    shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
                               false, true, false, true);

    g.setColour (backgroundFor (button.getToggleState(), button.isEnabled()));
    g.fillPath (shape);
}
