#include "gui/songedit/MajorMinorButton.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

MajorMinorButton::MajorMinorButton (bool round)
    : juce::Button ("MajorMinorButton"),
      font (MivuGUI::MivuFonts::bodyFontBold().withHeight (17.0f)),
      roundLeftCorners (round)
{
}

MajorMinorButton::~MajorMinorButton() = default;

void MajorMinorButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool major = getToggleState();
    auto colour = major ? MivuColors::AppBlue : MivuColors::AppPink;

    if (highlighted)
    {
        auto brighten = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0f - (float) (255 - c) / 1.3f); };
        colour = juce::Colour (brighten (colour.getRed()), brighten (colour.getGreen()), brighten (colour.getBlue()),
                               colour.getAlpha());
    }

    const auto bounds = getLocalBounds().toFloat();
    const float corner = 0.15f * bounds.getHeight();
    juce::Path shape;
    shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), corner, corner,
                               roundLeftCorners, true, roundLeftCorners, true);
    g.setColour (colour);
    g.fillPath (shape);

    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (major ? "Maj" : "min", getLocalBounds(), juce::Justification::centred, true);

    if (! isEnabled())
    {
        g.setColour (juce::Colour (0x80000000));
        g.fillPath (shape);
    }
}
