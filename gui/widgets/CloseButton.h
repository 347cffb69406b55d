#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace MivuGUI
{
    // The cross of dialogs and overlays. Its name "CloseButton" is how the
    // drag overlays recognise it beneath them.
    class CloseButton : public juce::Button
    {
    public:
        CloseButton();

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
    };
}
