#include "gui/widgets/MivuEditor.h"

#include "gui/widgets/MivuColors.h"

namespace MivuGUI
{
    MivuEditor::MivuEditor (bool round) : roundRightCorners (round)
    {
        // The rounded box is the whole look: no square outline over it.
        setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    }

    void MivuEditor::paint (juce::Graphics& g)
    {
        const auto b = getLocalBounds().toFloat();
        juce::Path box;
        box.addRoundedRectangle (b.getX(), b.getY(), b.getWidth(), b.getHeight(), 6.0f, 6.0f,
                                 true, roundRightCorners, true, roundRightCorners);
        g.setColour (MivuColors::EditorBg);
        g.fillPath (box);
    }
}
