#include "gui/dialogs/TwoButtonDialog.h"

#include "gui/dialogs/TextDialog.h"

TwoButtonDialog::TwoButtonDialog (juce::String message, ButtonAction first, ButtonAction second,
                                  std::function<void()> onClose)
    : DialogBase (true), closeFunction (std::move (onClose))
{
    addAndMakeVisible (messageView);

    auto& editor = messageView.editor;
    TextDialog::styleMessage (editor, textHeight);
    editor.setText (message, false);
    editor.setJustification (juce::Justification::centredTop);
    messageView.resized();

    setUpButton (firstButton, first);
    setUpButton (secondButton, second);

    closeButton.onClick = [this]
    {
        // Hidden after the function, as the buttons are.
        if (auto run = closeFunction)
            run();
        setVisible (false);
    };
}

TwoButtonDialog::~TwoButtonDialog() = default;

void TwoButtonDialog::setUpButton (MivuGUI::MivuTextButton& button, const ButtonAction& action)
{
    const auto& [label, function] = action;
    if (! function)
        return;

    button.setButtonText (label);
    button.onClick = [this, function = function]
    {
        // The card hides after the function, so a card the function opens
        // is added while this one still shows; nothing of the card is
        // touched once it is hidden.
        auto run = function;
        run();
        setVisible (false);
    };
    addAndMakeVisible (button);
}

void TwoButtonDialog::resizeDialog (juce::Rectangle<float> area)
{
    const int cardX = juce::roundToInt (area.getX());
    const int cardW = juce::roundToInt (area.getWidth());
    const int viewWidth = cardW < 51 ? 0 : cardW - 50;
    const int viewHeight = juce::jmax (0, (int) (area.getHeight() / 2.5f));
    messageView.setBounds (cardX + 25, (int) (area.getY() + 0.19f * area.getHeight()), viewWidth, viewHeight);
    messageView.resized();

    const float gap = area.getWidth() / 21.0f;
    const int buttonWidth = (int) (((float) viewWidth - 3.0f * gap) * 0.5f);
    const int top = messageView.getBottom() + (int) (0.125f * area.getHeight());
    const int height = rightButtonSlot.getHeight();

    leftButtonSlot = { messageView.getX() + (int) gap, top, juce::jmax (0, buttonWidth), height };
    rightButtonSlot = { leftButtonSlot.getX() + (int) gap + buttonWidth, top, juce::jmax (0, buttonWidth), height };

    firstButton.setBounds (leftButtonSlot);
    secondButton.setBounds (rightButtonSlot);
}
