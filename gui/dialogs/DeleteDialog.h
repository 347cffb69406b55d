#pragma once

#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/MivuTextButton.h"

#include <functional>

// Asks whether a library entry is to be deleted. "YES" runs the deletion and
// then hides the card; "NO" or a click outside the card only hides it.
class DeleteDialog : public DialogBase
{
public:
    DeleteDialog (const juce::String& name, std::function<void()> onConfirm);
    ~DeleteDialog() override;

    juce::String name;
    MivuGUI::MivuTextButton noButton { MivuGUI::MivuTextButton::Primary };
    MivuGUI::MivuTextButton yesButton { MivuGUI::MivuTextButton::Primary };
    juce::Rectangle<int> firstLine;
    juce::Rectangle<int> secondLine;
    float textHeight = 19.0f;

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> area) override;
    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.47f; }
    float getMaximumWidth() override { return 400.0f; }

private:
    std::function<void()> onConfirm;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteDialog)
};
