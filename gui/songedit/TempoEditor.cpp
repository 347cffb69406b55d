#include "gui/songedit/TempoEditor.h"

#include "gui/widgets/MivuFonts.h"

TempoEditor::TempoEditor (bool round)
    : MivuGUI::MivuEditor (round),
      font (MivuGUI::MivuFonts::bodyFontBold().withHeight (17.0f))
{
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::textColourId, enabledTextColor);
    setFont (font);
    setInputRestrictions (3, "0123456789");
    onTextChange = [this] { centerText(); };
    setText ("120");
    centerText();
}

TempoEditor::~TempoEditor() = default;

void TempoEditor::centerText()
{
    const int w = getWidth();
    const int h = getHeight();
    const float fontHeight = getFont().getHeight();
    const int textWidth = (int) std::ceil (font.getStringWidthFloat (getText()));

    // Not below 0: a field not laid out yet would push its text out of sight.
    const int left = juce::jmax (0, (int) ((float) (w - textWidth) * 0.5f));
    const int top = juce::jmax (0, (int) (((float) h - fontHeight) * 0.5f));

    setBorder (juce::BorderSize<int> (0));
    setIndents (left, top);
}
