#include "gui/widgets/CloseButton.h"

namespace MivuGUI
{
    CloseButton::CloseButton() : juce::Button ("CloseButton")
    {
        setButtonText ("Close");
        setOpaque (false);
    }

    void CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool)
    {
        const auto b = getLocalBounds().toFloat();
        juce::Path cross;
        cross.startNewSubPath (b.getTopLeft());
        cross.lineTo (b.getBottomRight());
        cross.startNewSubPath (b.getTopRight());
        cross.lineTo (b.getBottomLeft());
        cross.applyTransform (juce::AffineTransform::scale (0.6f, 0.6f, b.getCentreX(), b.getCentreY()));

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (highlighted ? 0xcc : 0x26)));
        g.strokePath (cross, juce::PathStrokeType (2.0f));
    }
}
