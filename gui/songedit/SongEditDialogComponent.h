#pragma once

#include "content/TuningLibrary.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/songedit/KeyComboBox.h"
#include "gui/songedit/MajorMinorButton.h"
#include "gui/songedit/TempoEditor.h"
#include "gui/widgets/MivuEditor.h"
#include "gui/widgets/MivuImageSelector.h"
#include "gui/widgets/MivuTextButton.h"
#include "songs/SongEntry.h"

#include <functional>
#include <utility>

// Edits a song's details before they go to the library: name, artist, tags,
// tempo, key, scale, cover and description. Tempo, key and scale are written
// into the song at once; the rest reaches the library only through the save
// button, by the three functions the opener passes (the name check, the
// overwrite confirmation and the store step).
class SongEditDialogComponent : public DialogBase, private juce::Timer
{
public:
    using Continuation = std::function<void()>;
    using ValidateFunction = std::function<std::pair<bool, juce::String> (juce::ValueTree editedSong, juce::String currentName)>;
    using ConfirmFunction = std::function<void (juce::String name, Continuation proceed, Continuation cancel)>;
    using StoreFunction = std::function<void (juce::ValueTree song, juce::ValueTree editedSong)>;

    SongEditDialogComponent (juce::ValueTree songTree, const juce::String& initialName, juce::ValueTree tuningLibraryTree,
                             std::function<bool()> canSave, ValidateFunction validateSong,
                             ConfirmFunction confirmOverwrite, StoreFunction storeSong, Continuation onDismissed);
    ~SongEditDialogComponent() override;

    inline static const juce::StringArray paramNames { "Song Name", "Artist", "Tag", "Tempo", "Key", "Cover", "Description" };

    MivuGUI::MivuTextButton saveButton { MivuGUI::MivuTextButton::Primary };
    MivuGUI::MivuEditor nameField { true };
    MivuGUI::MivuEditor artistField { true };
    MivuGUI::MivuEditor tagField { true };
    TempoEditor tempoField { true };
    MivuGUI::MivuEditor descriptionField { true };
    MivuImageSelector coverTile;
    KeyComboBox keyBox { true };
    MajorMinorButton scaleButton { true };
    SongEntry song;
    TuningLibrary tuningLibrary;

    // The device came or went: the dialog, its message card and its cover
    // grid close, a tempo being typed is dropped, and none of its steps
    // runs any more (an overwrite question still open proceeds to nothing).
    void endFlow();
    bool hasFlowEnded() const noexcept { return flowEnded; }

    // The name-error card this dialog showed last, while it exists.
    juce::Component::SafePointer<DialogBase> messageCard;

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> area) override;
    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.47f; }
    float getRelativeDialogWidth() override { return 0.9f; }
    void onDialogDismissed() override;

private:
    void timerCallback() override;
    void saveButtonHandler();
    void commitTempo();
    void showTempo (float tempo);
    void updateTuning();
    void openCoverGrid();
    juce::String selectedKey() const;
    juce::ValueTree songTuning() const;

    std::function<bool()> canSave;
    ValidateFunction validateSong;
    StoreFunction storeSong;
    ConfirmFunction confirmOverwrite;
    Continuation onDismissed;
    bool flowEnded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongEditDialogComponent)
};
