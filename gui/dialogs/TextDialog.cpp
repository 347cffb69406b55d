#include "gui/dialogs/TextDialog.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

TextDialog::TextDialog (juce::String text) : DialogBase (true)
{
    addAndMakeVisible (textView);

    auto& editor = textView.editor;
    styleMessage (editor, textHeight);
    editor.setJustification (juce::Justification::centredTop);
    editor.setText (text, false);

    okButton.setButtonText ("OK");
    addAndMakeVisible (okButton);
    okButton.onClick = [this] { setVisible (false); };
}

TextDialog::~TextDialog() = default;

void TextDialog::styleMessage (juce::TextEditor& editor, float height)
{
    editor.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (height));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::backgroundColourId, MivuColors::InfoDialogBackground);
    editor.setColour (juce::TextEditor::outlineColourId, MivuColors::InfoDialogBackground);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, MivuColors::InfoDialogBackground);
}

void TextDialog::resizeDialog (juce::Rectangle<float> area)
{
    const int top = (int) (area.getY() + 0.21f * area.getHeight());
    const int bottom = (int) (area.getY() + 0.7f * area.getHeight());

    textView.setBounds (juce::roundToInt (area.getX()) + 25, top,
                        juce::jmax (0, juce::roundToInt (area.getWidth()) - 50), juce::jmax (0, bottom - top - 20));
    textView.resized();

    const int centreX = (int) (area.getX() + 0.5f * area.getWidth());
    rightButtonSlot.setPosition (centreX - rightButtonSlot.getWidth() / 2, bottom - rightButtonSlot.getHeight() / 2);
    okButton.setBounds (rightButtonSlot);
}
