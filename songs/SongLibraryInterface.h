#pragma once

#include "content/TuningLibrary.h"
#include "device/MivuProperties.h"
#include "foundation/RuntimeProperties.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongLibrary.h"

#include <functional>
#include <utility>

// What the screens run song operations through when the device is
// involved: a new song put on the device, a library song loaded, the
// device's song pulled into the library, a song's details edited. Each
// operation takes a start and an end callback (the screens' loading
// overlay) and quitting is vetoed while a transfer this instance started is
// unfinished. A device that goes away ends the transfer too, and a pulled
// song that was cut off is never saved.
class SongLibraryInterface
{
public:
    // Every part of a new song takes the preset of this name of its mode.
    inline static const juce::String PartPresetName { "Mivu" };

    using Continuation = std::function<void()>;
    using NameCheck = std::function<std::pair<bool, juce::String> (juce::ValueTree editedSong, juce::String nameBefore)>;
    using ConfirmStep = std::function<void (juce::String newName, Continuation proceed, Continuation cancel)>;
    using ApplyStep = std::function<void (juce::ValueTree song, juce::ValueTree editedSong)>;

    SongLibraryInterface();
    ~SongLibraryInterface();

    // Binds every member to its tree under the run-time root; creates none.
    void init (juce::ValueTree runtimeRoot);

    // As init, for a facade that may never be used (each library tile has
    // one): it binds to and listens to the device and run-time trees only
    // from its first load or pull on, so a thousand idle tiles cost those
    // trees nothing and cost little to build.
    void initIdle (juce::ValueTree runtimeRoot);

    void newSong (std::function<void (juce::String proposedName, Continuation create)> askUser,
                  Continuation onStart, Continuation onDone, Continuation onCutShort = {});
    // `onCutShort`, when given, runs once after `onDone` when the device went
    // away while the song was being sent (the marker never came).
    void loadSong (juce::ValueTree song, Continuation onStart, Continuation onDone, Continuation onCutShort = {});
    // `onDeviceLost`, when given, runs in place of `onDone` when the device
    // is gone before the pulled song arrived (nothing is saved then).
    void saveSong (std::function<void (std::function<void (bool)> answer)> askUser,
                   Continuation onStart, Continuation onDone, Continuation onDeviceLost = {});

    // An edit of the modified edit buffer pulls the device's song first. When
    // the device goes before it arrives, the edited details (name, artist,
    // description, tags, key, scale, tempo, cover) go into the library song
    // the buffer came from; where that cannot be done (no such song, a
    // factory song, or the new name taken) nothing is saved and `tellUser`
    // gets the message to show.
    void editSong (juce::ValueTree song,
                   std::function<void (juce::ValueTree, NameCheck, ConfirmStep, ApplyStep)> openEditor,
                   ConfirmStep confirm, Continuation onStart, Continuation onDone,
                   std::function<void (juce::String message)> tellUser = {});

    inline static const juce::String sendCutShortMessage { "The song did not reach the Mivu: it was disconnected." };

    inline static const juce::String editNotSavedMessage {
        "The Mivu was disconnected before the song could be read from it. Nothing was saved."
    };

    // True and the message to show when the edited name is refused; false
    // and the empty text when it is accepted.
    std::pair<bool, juce::String> checkName (juce::ValueTree editedSong, const juce::String& nameBefore) const;

    void newSongInternal (const juce::String& name);
    void loadSongInternal (juce::ValueTree song);
    // `onCutOff` runs in place of the usual end when the device goes first.
    void doAsyncPullFromDevice (Continuation onPulled, Continuation onCutOff = {});
    void updateSong (juce::ValueTree song, juce::ValueTree editedSong);

    bool isPullInProgress() const noexcept { return pullInProgress; }
    bool isLoadInProgress() const noexcept { return loadInProgress; }

    RuntimeProperties runtimeProperties;
    MivuProperties mivuProperties;
    SongLibrary songLibrary;
    SongEditBufferInterface editBufferInterface;
    TuningLibrary tuningLibrary;
    juce::ValueTree runtimeTree;
    bool pullInProgress = false;
    bool loadInProgress = false;
    Continuation onPullComplete;
    Continuation onPullCutOff;
    std::function<void (juce::String)> tellUser;
    Continuation onStart;
    Continuation onDone;
    Continuation onSendCutShort;
    bool confirmOverwrite = false;

private:
    void bind (juce::ValueTree runtimeRoot);
    void listenNow();
    bool bound = false, listening = false;

    bool isConnected() const;
    juce::ValueTree findSong (const juce::String& name) const;
    void confirmStep (const juce::String& newName, Continuation proceed, Continuation cancel, const ConfirmStep& confirm);
    void applyUpdate (juce::ValueTree song, juce::ValueTree editedSong);
    void adaptToSongTuning (juce::ValueTree song);
    void applyWithoutDevice (juce::ValueTree song, juce::ValueTree editedSong);

    // Ends whatever transfer is in progress when the device is not there to
    // finish it: nothing of a cut-off pull is saved. `wentAway`: the device
    // was there when the transfer began, so a send was cut short.
    void endWithoutDevice (bool wentAway);

    JUCE_DECLARE_NON_COPYABLE (SongLibraryInterface)
};
