#pragma once

#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/songedit/SongEditDialogComponent.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongLibraryInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The box in the middle of the header: the edit buffer's song name between
// its cover and a pencil, "*" behind it while the buffer differs from the
// library. A click while connected opens the song edit dialog; saving runs
// through the song facade's edit operation, which this box supplies with
// the dialogs and the loading overlay.
class HeaderSongComponent : public juce::Component
{
public:
    inline static const juce::String disconnectedName { "No device connected" };

    HeaderSongComponent();
    ~HeaderSongComponent() override;

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    juce::String getSongNameWithOptionalModifiedIndicator() const;

    // The text as it is drawn: the name shortened with "..." to fit the
    // box, the "*" of a modified song always kept after it.
    juce::String getSongNameAsDrawn() const { return drawnName; }

    // The font the name is measured and drawn in.
    juce::Font nameFont() const;

    void enablementChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::ValueTree persistentRoot;
    juce::ValueTree runtimeRoot;
    MivuProperties deviceProperties;
    SongEditBufferInterface editBufferInterface;
    SongLibraryInterface songLibraryInterface;
    UiProperties uiProperties;
    SongLibrary songLibrary;
    SongEntry editBufferSong;
    juce::Image defaultCover;
    juce::String displayedName { disconnectedName };
    std::unique_ptr<juce::Drawable> pencilIcon;
    juce::Rectangle<float> coverArea, textArea, pencilArea;
    juce::String drawnName;
    float baseTextSize = 27.0f;
    // Owned by the main component, which deletes it some time after it is
    // hidden: hence a pointer that clears itself.
    juce::Component::SafePointer<SongEditDialogComponent> openDialog;
    juce::Component::SafePointer<DialogBase> overwriteCard;

private:
    bool isConnected() const;
    bool showsModified() const;
    juce::String fitName (float width) const;
    void showEditor (juce::ValueTree song, const juce::String& suggestedName, SongLibraryInterface::NameCheck nameCheck,
                     SongLibraryInterface::ConfirmStep saveStep, SongLibraryInterface::ApplyStep applyStep);
    void confirmOverwrite (const juce::String& name, SongLibraryInterface::Continuation overwrite,
                           SongLibraryInterface::Continuation goBack);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderSongComponent)
};
