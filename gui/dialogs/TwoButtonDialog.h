#pragma once

#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/DragScrollableText.h"
#include "gui/widgets/MivuTextButton.h"

#include <functional>
#include <tuple>

// A message with up to two labelled buttons. Each button runs its function
// and then hides the card; a button without a function is not shown. The
// close button runs the close function first; a click outside the card only
// hides it.
class TwoButtonDialog : public DialogBase
{
public:
    using ButtonAction = std::tuple<juce::String, std::function<void()>>;

    TwoButtonDialog (juce::String message, ButtonAction firstButton, ButtonAction secondButton,
                     std::function<void()> closeFunction);
    ~TwoButtonDialog() override;

    float textHeight = 19.0f;
    DragScrollableText messageView;
    MivuGUI::MivuTextButton firstButton { MivuGUI::MivuTextButton::Secondary };
    MivuGUI::MivuTextButton secondButton { MivuGUI::MivuTextButton::Primary };

    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.53f; }
    float getMaximumWidth() override { return 400.0f; }

private:
    void setUpButton (MivuGUI::MivuTextButton& button, const ButtonAction& action);

    std::function<void()> closeFunction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoButtonDialog)
};
