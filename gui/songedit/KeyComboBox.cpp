#include "gui/songedit/KeyComboBox.h"

#include "gui/widgets/MivuColors.h"

KeyComboBox::KeyComboBox (bool round) : juce::ComboBox (juce::String()), roundRightCorners (round)
{
    setLookAndFeel (&laf);
}

KeyComboBox::~KeyComboBox()
{
    // The look goes before the box lets go of it.
    setLookAndFeel (nullptr);
}

void KeyComboBox::paint (juce::Graphics& g)
{
    juce::Path box;
    box.addRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 6.0f, 6.0f,
                             true, roundRightCorners, true, roundRightCorners);
    g.setColour (MivuColors::EditorBg);
    g.fillPath (box);
}
