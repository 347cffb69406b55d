#pragma once

#include "content/BezierCurvesEntry.h"
#include "content/EventCurveAssignmentsEntry.h"
#include "content/GestureCurveAssignmentsEntry.h"
#include "content/ModifierList.h"
#include "content/SeekerList.h"
#include "content/TuningEntry.h"
#include "device/MivuKitPatch.h"
#include "device/MivuLoopData.h"
#include "device/MivuMode.h"
#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "device/MivuSynthPatch.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongLibraryInterface.h"

#include <juce_events/juce_events.h>

#include <vector>

// The song edit buffer: the song tree under the run-time root that mirrors
// the song on the device. Device changes are copied into it as they happen,
// the user's edits of name, tempo, key, scale, quantisation and tunings go
// back into the device tree (from where the engine sends them), and once a
// second it is compared with the library song of its name. Message thread
// only; writes end by value, so an echo that brings a value back unchanged
// ends the exchange.
class SongEditBufferManager : private juce::Timer
{
public:
    SongEditBufferManager();
    ~SongEditBufferManager() override;

    // Once, after the engine made the device trees and the song library is
    // bound. The persistent root is not read.
    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    // True when no library song has the buffer's name, or the first one
    // that has it differs in tempo (as floats) or in any part's content.
    bool isModified();

    // The buffer's song: `tree` itself when it is a "SongEntry", else its
    // first "SongEntry" child; invalid when there is none. Changes nothing.
    static juce::ValueTree getEditBufferVT (juce::ValueTree tree);

    // Updates the library song of the buffer's name in place, or adds a copy
    // under a free name when there is none or it is a factory song; the
    // device then takes the new name.
    void saveEditBufferToLibrary();

    // The library song's details (tempo, tuning, parts' preset names and
    // quantisation...) into the buffer, and from there to the device.
    void loadMetaDataFromLibrary();

private:
    // The eight wrappers over one part of the buffer, in this order.
    template <typename Patch>
    struct ModeShortcuts
    {
        Patch patch;
        TuningEntry tuning;
        BezierCurvesEntry curves;
        GestureCurveAssignmentsEntry gestureCurves;
        EventCurveAssignmentsEntry eventCurves;
        ModifierList modifiers;
        SeekerList seekers;
        MivuLoopData loopData;
    };

    // Publishes isModified() as "editBufferModified"; unchanged, it tells
    // nobody.
    void timerCallback() override;

    void setupPerModeDataModelShortcuts();
    void initFromMivuProperties();
    void initModeFromMivuProperties (MivuMode::ModeId mode);
    void setupEditBufferCallbacks();
    void setupMivuPropertiesCallbacks();

    static void addModifierList (ModifierList& list, const std::vector<juce::String>& raw);
    static void addSeekerList (SeekerList& list, const std::vector<juce::String>& raw);

    static void setupLoopDataCallbacks (MivuLoopData& device, MivuLoopData& buffer);
    static void setupDrumKitPatchCallbacks (MivuDrumPatch& device, MivuDrumPatch& buffer);
    static void setupDrumCymbalPatchCallbacks (MivuCymbalPatch& device, MivuCymbalPatch& buffer);
    static void setupSynthPatchCallbacks (MivuSynthPatch& device, MivuSynthPatch& buffer);

    // Calls `f` with the shortcuts of Drums, Bass, Chords or Lead; false for
    // any other mode.
    template <typename Function>
    bool withShortcuts (MivuMode::ModeId mode, Function&& f);

    // The first library child named exactly `name`; invalid when none.
    juce::ValueTree findLibrarySong (const juce::String& name) const;

    // The last answer of findLibrarySong, until the library's songs, their
    // order or a song's name change: asked every second, it would look
    // through the whole library each time.
    struct LibrarySongCache : juce::ValueTree::Listener
    {
        ~LibrarySongCache() override { library.removeListener (this); }
        void follow (const juce::ValueTree& tree);

        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
        void valueTreeRedirected (juce::ValueTree&) override { valid = false; }

        juce::ValueTree library;
        juce::String name;
        juce::ValueTree song;
        bool valid = false;
    };

    mutable LibrarySongCache librarySongCache;

    // The song a device holds when it connects: the buffer takes its name and
    // the library's words and pictures for it. Its musical state is the
    // device's, mirrored already, and nothing goes back to the device.
    void followConnectedSong (const juce::String& reportedName);

    SongEntry editBuffer;
    TuningEntry editBufferSongTuning;
    juce::ValueTree runtimeRoot;
    MivuProperties mivuProperties;
    SongEditBufferInterface editBufferInterface;
    SongLibraryInterface songFacade;
    SongLibrary songLibrary;
    TuningEntry songTuningShortcut;
    ModeShortcuts<MivuKitPatch> drumsShortcuts;
    ModeShortcuts<MivuSynthPatch> bassShortcuts;
    ModeShortcuts<MivuSynthPatch> chordsShortcuts;
    ModeShortcuts<MivuSynthPatch> leadShortcuts;

    MivuRuntimeProperties runtimeProperties;
    // The connected song's name, until the device tree has taken it too: that
    // write is no new song and loads nothing from the library.
    juce::String connectedSongName;
    bool connectedSongNameDue = false;

    JUCE_DECLARE_NON_COPYABLE (SongEditBufferManager)
};
