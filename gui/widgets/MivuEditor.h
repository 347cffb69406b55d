#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace MivuGUI
{
    // The dialogs' text field: a rounded box in the editor colour whose right
    // corners are square where the field joins another control.
    class MivuEditor : public juce::TextEditor
    {
    public:
        explicit MivuEditor (bool roundRightCorners);

        bool roundRightCorners;

        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivuEditor)
    };
}
