#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look of the key box and its pop-up: a plain dark list whose current key is
// written bold and whose highlighted row is blue.
class KeyComboBoxLaf : public juce::LookAndFeel_V4
{
public:
    KeyComboBoxLaf();
    ~KeyComboBoxLaf() override;

    juce::Font font;

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyComboBoxLaf)
};
