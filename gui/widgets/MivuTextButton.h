#pragma once

#include "gui/widgets/MivuFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace MivuGUI
{
    // The dialogs' rounded text button, in two looks: Primary for the main
    // action (filled blue), Secondary for the dismissing one (translucent white).
    class MivuTextButton : public juce::Button
    {
    public:
        enum ButtonType : int
        {
            Primary = 0,
            Secondary = 1
        };

        explicit MivuTextButton (ButtonType type);

        juce::Font font;
        float cornerSize = 15.0f;
        ButtonType buttonType;
        juce::Colour textColour = juce::Colours::white;
        float disabledAlpha = 0.3f;

        // Dialogs size a button as its text width plus this on each side.
        int textMargin = 15;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivuTextButton)
    };
}
