#pragma once

#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/DragScrollableText.h"
#include "gui/widgets/MivuTextButton.h"

// A message in a text that scrolls by dragging, with an "OK" button.
class TextDialog : public DialogBase
{
public:
    explicit TextDialog (juce::String text);
    ~TextDialog() override;

    DragScrollableText textView;
    MivuGUI::MivuTextButton okButton { MivuGUI::MivuTextButton::Primary };
    float textHeight = 19.0f;

    // The look of a dialog's message text: white body font on the card.
    static void styleMessage (juce::TextEditor& editor, float height);

    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.37f; }
    float getMaximumWidth() override { return 550.0f; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDialog)
};
