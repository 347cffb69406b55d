#include "gui/widgets/MivuTextButton.h"

#include "gui/widgets/MivuColors.h"

namespace MivuGUI
{
    MivuTextButton::MivuTextButton (ButtonType type)
        : juce::Button ({}), font (MivuFonts::bodyFontBold().withHeight (17.0f)), buttonType (type)
    {
        setOpaque (false);
    }

    void MivuTextButton::paintButton (juce::Graphics& g, bool highlighted, bool)
    {
        // A pressed button is under the mouse too; the press itself is not shown.
        const bool lit = highlighted;

        auto fill = buttonType == Primary ? (lit ? MivuColors::AppBlue.brighter (0.3f) : MivuColors::AppBlue)
                                          : juce::Colours::white.withAlpha ((juce::uint8) (lit ? 0x80 : 0x4c));
        auto text = textColour;

        // isEnabled() is false inside a disabled parent too.
        if (! isEnabled())
        {
            fill = fill.withAlpha (disabledAlpha);
            text = text.withAlpha (disabledAlpha);
        }

        const auto bounds = getLocalBounds().toFloat();
        g.setColour (fill);
        g.fillRoundedRectangle (bounds, cornerSize);

        g.setColour (text);
        g.setFont (font);
        g.drawText (getButtonText(), bounds, juce::Justification::centred, true);
    }
}
