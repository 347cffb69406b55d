#pragma once

#include "foundation/UiProperties.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/MivuTextButton.h"

#include <functional>
#include <memory>

// Asks whether the song on the device is saved to the app before another
// song replaces it. The answer reaches the caller only through onChoice:
// true to save, false to discard; closing the dialog otherwise answers nothing.
class SongSyncDialog : public DialogBase
{
public:
    SongSyncDialog (juce::ValueTree uiTree, std::function<void (bool)> onChoice);
    ~SongSyncDialog() override;

    juce::String titleText { "There's already a song on Mivu." };
    juce::String bodyText { "Would you like to save the song to the app?" };
    float titleTop = 0.15f;
    MivuGUI::MivuTextButton discardButton { MivuGUI::MivuTextButton::Secondary };
    MivuGUI::MivuTextButton saveButton { MivuGUI::MivuTextButton::Primary };
    UiProperties uiProperties;
    std::unique_ptr<juce::Drawable> picture;
    std::function<void (bool)> onChoice;
    juce::Rectangle<float> titleArea, bodyArea, pictureArea;
    float textHeight = 16.5f;

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> area) override;
    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.54f; }
    float getRelativeDialogWidth() override { return 0.85f; }
    float getMaximumWidth() override { return 600.0f; }

private:
    void choose (bool save);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongSyncDialog)
};

// The same question about the loops just recorded, without a picture.
class SongSaveDialog : public SongSyncDialog
{
public:
    SongSaveDialog (juce::ValueTree uiTree, std::function<void (bool)> onChoice);

    float getDialogRatio() override { return 0.45f; }
    float getRelativeDialogWidth() override { return 0.75f; }
    float getMaximumWidth() override { return 450.0f; }
};

// The save question of the quit flow: a plain background over the whole
// window, no veil and no card outline. Its opener locks outside clicks and
// hides the close button, so only its two buttons end it.
class ModalSongSaveDialog : public SongSaveDialog
{
public:
    ModalSongSaveDialog (juce::ValueTree uiTree, std::function<void (bool)> onChoice);

    void paint (juce::Graphics& g) override;
};
