#pragma once

#include "gui/widgets/CloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Base of every in-window dialog: it covers the whole window, veils it and
// draws a rounded card in the middle, sized by the three card numbers each
// dialog returns. The card's close button and any click outside the card
// dismiss a dismissable dialog.
//
// A dialog closes by hiding itself; its host keeps it until the next dialog
// is added. Every handler hides the dialog first and runs the caller's
// callback last, touching nothing of the dialog after it: that callback may
// open the next dialog, and the host may then delete this one. A host must
// therefore defer the deletion of a hidden dialog until the message that is
// running has returned (for example by posting it), never delete it inside
// addDialog while one of its handlers may still be on the stack.
class DialogBase : public juce::Component
{
public:
    explicit DialogBase (bool dismissable);
    ~DialogBase() override;

    juce::Image defaultCoverImage;
    juce::Rectangle<int> leftButtonSlot;
    juce::Rectangle<int> rightButtonSlot;
    MivuGUI::CloseButton closeButton;
    int formFieldHeight = 36;
    int formRowGap = 45;
    bool outsideClickLocked = false;
    bool dismissable = true;
    juce::Rectangle<float> dialogArea;
    float cornerSize = 8.0f;

    virtual void paintDialog (juce::Graphics&, juce::Rectangle<float> area) {}
    virtual void resizeDialog (juce::Rectangle<float> area) {}
    virtual float getDialogRatio() { return 0.47f; }
    virtual float getRelativeDialogWidth() { return 0.8f; }
    virtual float getMaximumWidth() { return 850.0f; }

    // After the dialog hid itself through its close button or an outside click.
    virtual void onDialogDismissed() {}

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

protected:
    // Hides the dialog, then reports the dismissal; nothing of the dialog
    // is touched afterwards.
    void dismiss();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogBase)
};
