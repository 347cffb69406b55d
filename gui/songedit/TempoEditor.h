#pragma once

#include "gui/widgets/MivuEditor.h"

// A tempo field of up to three digits whose text stays centred.
class TempoEditor : public MivuGUI::MivuEditor
{
public:
    explicit TempoEditor (bool roundRightCorners);
    ~TempoEditor() override;

    inline static const juce::Colour enabledTextColor { 0xe6ffffff };
    inline static const juce::Colour disabledTextColor { 0x66ffffff };

    juce::Font font;

    // Centres the current text through the indents; the owner calls it after
    // every setText of its own and after laying the field out.
    void centerText();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoEditor)
};
