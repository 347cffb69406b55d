#include "gui/songedit/KeyComboBoxLaf.h"

#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

KeyComboBoxLaf::KeyComboBoxLaf() : font (MivuGUI::MivuFonts::bodyFontBold().withHeight (17.0f)) {}

KeyComboBoxLaf::~KeyComboBoxLaf() = default;

void KeyComboBoxLaf::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (font);
}

void KeyComboBoxLaf::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (MivuColors::EditorBg);
}

void KeyComboBoxLaf::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                        bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                        const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    if (isHighlighted)
    {
        g.setColour (MivuColors::AppBlue);
        g.fillRect (area);
    }

    auto itemFont = (isTicked ? MivuGUI::MivuFonts::bodyFontBold() : MivuGUI::MivuFonts::bodyFont())
                        .withHeight (0.6f * (float) area.getHeight());
    g.setFont (itemFont);
    g.setColour (isTicked ? juce::Colours::white : juce::Colour (0xb2ffffff));

    auto textArea = area.withTrimmedLeft (7);
    textArea.setWidth (juce::jmax (0, area.getWidth() - 14));
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}

juce::Component* KeyComboBoxLaf::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}
