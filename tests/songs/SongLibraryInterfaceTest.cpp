#include "content/PresetEntry.h"
#include "content/PresetLibrary.h"
#include "content/PresetList.h"
#include "content/TuningEntry.h"
#include "foundation/CoverImageHelper.h"
#include "device/MivuKitPatch.h"
#include "device/MivuSynthPatch.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongLibraryInterface.h"
#include "songs/SongManager.h"
#include "tests/content/TuningLibraryFixture.h"
#include "tests/songs/SongTrees.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Identifier markerId ("marker");

    juce::ValueTree mivuPreset (MivuMode::ModeId mode)
    {
        PresetEntry preset;
        preset.init ({}, true);
        preset.setValue<juce::String> (SongLibraryInterface::PartPresetName, PresetEntry::NamePropertyId, true);

        juce::ValueTree patch;
        if (mode == MivuMode::drums)
        {
            MivuKitPatch kit;
            kit.init ({}, true);
            patch = kit.getValueTree();
        }
        else
        {
            MivuSynthPatch synth;
            synth.init ({}, true);
            synth.setValue<juce::String> (MivuMode::getModeName (mode), MivuSynthPatch::ModePropertyId, true);
            patch = synth.getValueTree();
        }
        patch.setProperty (markerId, "Mivu " + MivuMode::getModeName (mode), nullptr);

        auto sound = preset.getValueTree().getChildWithName (PresetEntry::SoundPresetChildId);
        sound.appendChild (patch, nullptr);

        auto tuning = preset.getValueTree().getChildWithName (TuningEntry::TuningId);
        if (mode == MivuMode::drums)
            tuning.copyPropertiesAndChildrenFrom (TuningEntry::create (TuningEntry::PercussionTypeString), nullptr);
        else
        {
            TuningEntry melodic;
            melodic.wrap (tuning);
            melodic.setKey ("D");
        }
        return preset.getValueTree();
    }

    // The run-time root as the application has it: device tree, edit-buffer
    // interface and song, the imported tuning list, the preset library with
    // a "Mivu" preset per part, and the song library. The engine and the
    // edit buffer are played by hand.
    class SongLibraryInterfaceTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            tuning.init (runtime, true);
            tuning.import (RuntimeWithTuningLibrary::builtInList());
            presets.init (runtime, true);
            for (const auto mode : { MivuMode::drums, MivuMode::bass, MivuMode::chords, MivuMode::lead })
                presetList (mode).appendChild (mivuPreset (mode), nullptr);
            library.init (runtime, true);
            runtime.appendChild (editBuffer, nullptr);

            engine.wrap (runtime);
            setStatus (MivuProperties::connected);

            bufferStandIn.wrap (runtime);
            bufferStandIn.onSaveEditBufferToLibrary = [this] { events.add ("save"); };
            bufferStandIn.onLoadMetaDataFromLibrary = [this] { events.add ("load meta data"); };
            bufferStandIn.startListening();

            iface.init (runtime);
        }

        juce::ValueTree presetList (MivuMode::ModeId mode) const
        {
            return runtime.getChildWithName (PresetLibrary::PresetLibraryId)
                .getChildWithProperty (PresetList::ModePropertyId, MivuMode::getModeName (mode));
        }

        void setStatus (int status) { engine.setValue<int> (status, MivuProperties::ConnectionStatusPropertyId, true); }
        void pullCompletes() { engine.toggleValue (MivuProperties::TriggerSongPullCompletePropertyId, true); }
        void loadCompletes() { engine.toggleValue (MivuProperties::TriggerLoadSongCompletePropertyId, true); }
        void setModified (bool modified) { bufferStandIn.setValue<bool> (modified, SongEditBufferInterface::EditBufferModifiedPropertyId, true); }

        // True when quitting was let through.
        bool quitAllowed()
        {
            RuntimeProperties quitter;
            quitter.wrap (runtime);
            quitter.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::PreferredQuitStatePropertyId, true);
            quitter.triggerSystemRequestedQuit();
            return (int) runtime[RuntimeProperties::PreferredQuitStatePropertyId] == RuntimeProperties::QuitStateQuit;
        }

        juce::ValueTree addLibrarySong (const juce::String& name, bool readOnly)
        {
            auto song = songtrees::newSong();
            song.setProperty (SongEntry::NamePropertyId, name, nullptr);
            song.setProperty (SongEntry::ReadOnlyPropertyId, readOnly, nullptr);
            library.getValueTree().appendChild (song, nullptr);
            return song;
        }

        SongLibraryInterface::Continuation count (int& counter) { return [&counter] { ++counter; }; }

        mivutest::TestTrees trees;
        juce::ValueTree runtime = trees.runtimeRoot;
        TuningLibrary tuning;
        PresetLibrary presets;
        SongLibrary library;
        juce::ValueTree editBuffer = songtrees::newSong();
        MivuProperties engine;
        SongEditBufferInterface bufferStandIn;
        juce::StringArray events;
        SongLibraryInterface iface;
        int started = 0, done = 0;
    };
}

TEST_F (SongLibraryInterfaceTest, TheNameCheckRefusesWhatCannotBeSavedWithItsMessage)
{
    addLibrarySong ("Mine", false);
    addLibrarySong ("Factory", true);

    struct Case { const char* name; const char* before; bool rejected; juce::String message; };
    const Case cases[] = {
        { "", "", true, "Your song does not have a name. Please name your song." },
        { "", "Mine", true, "Your song does not have a name. Please name your song." },
        { "a/b", "", true, "'a/b' contains characters that cannot be used in a file name. Please choose another name." },
        { "Tab\there", "Mine", true, "'Tab\there' contains characters that cannot be used in a file name. Please choose another name." },
        // JUCE would take it for a home folder's path: the file would not land in the library.
        { "~Chill", "", true, "'~Chill' contains characters that cannot be used in a file name. Please choose another name." },
        { "Chill~", "", false, {} },
        { "New Song", "", true, "'New Song' is reserved for new songs from Mivu. Please choose another name." },
        { "Factory", "", true, "'Factory' already exists in the library and cannot be overwritten because it is a Factory Song. Please choose another name." },
        { "Mine", "", true, "'Mine' already exists in the library. Please choose another name." },
        { "Fresh", "", false, {} },
        { "Mine", "Mine", false, {} },
        { "Factory", "Factory", true, "'Factory' already exists in the library and cannot be overwritten because it is a Factory Song. Please choose another name." },
        { "Mine", "Other", true, "'Mine' already exists in the library. Please choose another name." },
        { "New Song", "Mine", false, {} },
        { "mine", "Other", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.before);
        auto edited = songtrees::newSong();
        edited.setProperty (SongEntry::NamePropertyId, c.name, nullptr);
        const auto [rejected, message] = iface.checkName (edited, c.before);
        EXPECT_EQ (rejected, c.rejected);
        EXPECT_EQ (message, c.message);
    }
}

TEST_F (SongLibraryInterfaceTest, QuitIsVetoedOnlyWhileThisInstancesTransferRuns)
{
    EXPECT_TRUE (quitAllowed());

    iface.loadSong (addLibrarySong ("Song", false), count (started), count (done));
    EXPECT_EQ (started, 1);
    EXPECT_FALSE (quitAllowed());
    loadCompletes();
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (quitAllowed());

    iface.doAsyncPullFromDevice ([this] { events.add ("pulled"); });
    EXPECT_FALSE (quitAllowed());
    pullCompletes();
    EXPECT_TRUE (quitAllowed());

    // Completions of nothing in progress call nothing.
    pullCompletes();
    loadCompletes();
    EXPECT_EQ (events, (juce::StringArray { "load meta data", "pulled" }));
    EXPECT_EQ (done, 1);
}

TEST_F (SongLibraryInterfaceTest, SavingPullsTheDeviceSongFirst)
{
    iface.saveSong ([] (std::function<void (bool)> answer) { answer (false); }, count (started), count (done));
    EXPECT_EQ (started, 0);
    EXPECT_FALSE (iface.isPullInProgress());

    juce::StringArray deviceWrites;
    MivuProperties deviceListener;
    deviceListener.wrap (runtime);
    deviceListener.onDeviceUiLockChange = [&] (bool locked) { deviceWrites.add (locked ? "lock" : "unlock"); };
    deviceListener.startListening();
    const auto requests = runtime.getChildWithName ("Mivu")[MivuProperties::RequestSongDataPropertyId];

    iface.saveSong ([] (std::function<void (bool)> answer) { answer (true); }, count (started), count (done));
    EXPECT_EQ (started, 1);
    EXPECT_EQ (deviceWrites, (juce::StringArray { "lock", "unlock" }));
    EXPECT_NE (runtime.getChildWithName ("Mivu")[MivuProperties::RequestSongDataPropertyId], requests);
    EXPECT_TRUE (events.isEmpty());

    pullCompletes();
    EXPECT_EQ (events, juce::StringArray { "save" });
    EXPECT_EQ (done, 1);
}

TEST_F (SongLibraryInterfaceTest, AnEditAppliesAtOnceUnlessTheEditBufferMustBePulledFirst)
{
    auto song = addLibrarySong ("Old Name", false);

    struct Case { const char* what; juce::ValueTree target; bool modified; bool pulls; };
    const Case cases[] = {
        { "library song", song, true, false },
        { "unmodified edit buffer", editBuffer, false, false },
        { "modified edit buffer", editBuffer, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        events.clear();
        started = done = 0;
        setModified (c.modified);

        auto edited = c.target.createCopy();
        edited.setProperty (SongEntry::DescriptionPropertyId, juce::String ("edited ") + c.what, nullptr);

        iface.editSong (c.target, [&] (juce::ValueTree target, auto, auto, SongLibraryInterface::ApplyStep apply)
        {
            apply (target, edited);
        }, nullptr, count (started), count (done));

        EXPECT_EQ (started, c.pulls ? 1 : 0);
        EXPECT_EQ (events.isEmpty(), c.pulls);

        if (c.pulls)
        {
            EXPECT_NE (c.target[SongEntry::DescriptionPropertyId], edited[SongEntry::DescriptionPropertyId]);
            pullCompletes();
            EXPECT_EQ (done, 1);
        }

        EXPECT_EQ (events, juce::StringArray { "save" });
        EXPECT_EQ (c.target[SongEntry::DescriptionPropertyId].toString(), edited[SongEntry::DescriptionPropertyId].toString());
    }
}

TEST_F (SongLibraryInterfaceTest, ANewSongTakesAFreeNameAndEveryPartsMivuPreset)
{
    addLibrarySong ("New Song", false);
    presetList (MivuMode::lead).removeAllChildren (nullptr);

    juce::String asked;
    iface.newSong ([&] (juce::String, SongLibraryInterface::Continuation) { asked = "asked"; }, count (started), count (done));
    EXPECT_EQ (started, 1);
    EXPECT_TRUE (asked.isEmpty());

    const auto song = library.getValueTree().getChildWithProperty (SongEntry::NamePropertyId, "New Song (1)");
    ASSERT_TRUE (song.isValid());
    EXPECT_DOUBLE_EQ ((double) song[SongEntry::TempoPropertyId], 120.0);
    EXPECT_TRUE (iface.isLoadInProgress());

    for (const auto mode : { MivuMode::drums, MivuMode::bass, MivuMode::chords })
    {
        const auto name = MivuMode::getModeName (mode);
        SCOPED_TRACE (name);
        const auto part = SongEntry::getModeChildVT (song, name);
        const auto sound = part.getChildWithName (PresetEntry::SoundPresetChildId);
        EXPECT_EQ (sound[PresetEntry::NamePropertyId].toString(), "Mivu");
        EXPECT_EQ (sound.getChild (0)[markerId].toString(), "Mivu " + name);
        EXPECT_EQ (sound.getNumChildren(), 1);

        // The melodic presets' tunings follow the song's key, C.
        if (mode != MivuMode::drums)
            EXPECT_EQ (part.getChildWithName (TuningEntry::TuningId)[TuningEntry::KeyPropertyId].toString(), "C");
    }

    const auto lead = SongEntry::getModeChildVT (song, "Lead").getChildWithName (PresetEntry::SoundPresetChildId);
    EXPECT_EQ (lead[PresetEntry::NamePropertyId].toString(), "");
    EXPECT_FALSE (lead.getChild (0).hasProperty (markerId));

    loadCompletes();
    EXPECT_EQ (done, 1);

    // A modified edit buffer is offered first.
    setModified (true);
    SongLibraryInterface::Continuation create;
    iface.newSong ([&] (juce::String name, SongLibraryInterface::Continuation c) { asked = name; create = c; }, count (started), count (done));
    EXPECT_EQ (asked, "New Song (2)");
    EXPECT_EQ (started, 1);
    create();
    EXPECT_EQ (started, 2);
}

TEST_F (SongLibraryInterfaceTest, ATransferEndsWhenTheDeviceIsGoneAndNothingCutOffIsSaved)
{
    mivutest::LogCapture logger;
    auto song = addLibrarySong ("Song", false);

    // Only a send the device left in the middle is cut short.
    int cutShort = 0;
    const auto load = [&] { iface.loadSong (song, count (started), count (done), count (cutShort)); };
    struct Case { const char* what; bool disconnectFirst; std::function<void()> start; const char* logged; int cutShort; };
    const Case cases[] = {
        { "during a pull", false, [&] { iface.saveSong ([] (auto answer) { answer (true); }, count (started), count (done)); }, "song pull", 0 },
        { "during a load", false, load, "song upload", 1 },
        { "started while disconnected", true, [&] { iface.saveSong ([] (auto answer) { answer (true); }, count (started), count (done)); }, "song pull", 0 },
        { "load started while disconnected", true, load, "song upload", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setStatus (MivuProperties::connected);
        events.clear();
        logger.clear();
        started = done = cutShort = 0;

        if (c.disconnectFirst)
            setStatus (MivuProperties::disconnected);
        c.start();
        if (! c.disconnectFirst)
            setStatus (MivuProperties::disconnected);

        EXPECT_FALSE (iface.isPullInProgress());
        EXPECT_FALSE (iface.isLoadInProgress());
        EXPECT_EQ (done, 1);
        EXPECT_EQ (cutShort, c.cutShort);
        EXPECT_TRUE (quitAllowed());

        // The engine flips the dropped marker after the status.
        pullCompletes();
        loadCompletes();
        setStatus (MivuProperties::inDfuMode);
        EXPECT_EQ (done, 1);
        EXPECT_EQ (cutShort, c.cutShort) << "told once";
        EXPECT_FALSE (events.contains ("save"));
        EXPECT_TRUE (logger.waitFor (c.logged));
    }

    // A send that finished is not cut short by a later unplug.
    setStatus (MivuProperties::connected);
    cutShort = 0;
    load();
    loadCompletes();
    setStatus (MivuProperties::disconnected);
    EXPECT_EQ (cutShort, 0);
}

TEST_F (SongLibraryInterfaceTest, ANewSongIsWrittenToTheSongsFolderWithTheMivuPatches)
{
    const auto data = mivutest::makeUniqueTempFolder ("mivu-new-song");
    const auto folder = data.getChildFile (SongManager::SongsFolderName);

    {
        SongManager manager;
        manager.init ({}, runtime, folder.getFullPathName());
        iface.newSong (nullptr, nullptr, nullptr);

        const auto file = folder.getChildFile ("New Song.song");
        const auto bassMarker = [&]
        {
            const auto xml = juce::XmlDocument::parse (file);
            if (xml == nullptr)
                return juce::String();
            const auto saved = juce::ValueTree::fromXml (*xml);
            return SongEntry::getModeChildVT (saved, "Bass").getChildWithName (PresetEntry::SoundPresetChildId).getChild (0)[markerId].toString();
        };
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return bassMarker() == "Mivu Bass"; }, 10000));

        const auto saved = juce::ValueTree::fromXml (*juce::XmlDocument::parse (file));
        for (const auto* mode : { "Drums", "Chords", "Lead" })
            EXPECT_EQ (SongEntry::getModeChildVT (saved, mode).getChildWithName (PresetEntry::SoundPresetChildId).getChild (0)[markerId].toString(),
                       juce::String ("Mivu ") + mode);
    }

    data.deleteRecursively();
}

TEST_F (SongLibraryInterfaceTest, AnEditCutOffByTheDeviceGoingIsKeptInTheLibrarySongWhereItCanBe)
{
    mivutest::LogCapture logger;

    struct Case { const char* what; const char* librarySong; bool readOnly; const char* newName; const char* taken; bool kept; };
    const Case cases[] = {
        { "same name", "Beat", false, "Beat", nullptr, true },
        { "renamed", "Beat", false, "Beat Two", nullptr, true },
        { "renamed onto another song", "Beat", false, "Other", "Other", false },
        { "a factory song", "Beat", true, "Beat (1)", nullptr, false },
        { "no library song", nullptr, false, "Beat", nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        library.getValueTree().removeAllChildren (nullptr);
        setStatus (MivuProperties::connected);
        logger.clear();
        events.clear();
        started = done = 0;

        juce::ValueTree target;
        if (c.librarySong != nullptr)
            target = addLibrarySong (c.librarySong, c.readOnly);
        if (c.taken != nullptr)
            addLibrarySong (c.taken, false);
        const auto untouched = target.createCopy();

        editBuffer.setProperty (SongEntry::NamePropertyId, "Beat", nullptr);
        setModified (true);

        auto edited = songtrees::newSong();
        edited.setProperty (SongEntry::NamePropertyId, c.newName, nullptr);
        edited.setProperty (SongEntry::ArtistPropertyId, "Someone", nullptr);
        edited.setProperty (SongEntry::DescriptionPropertyId, "Edited offline", nullptr);
        edited.setProperty (SongEntry::TagListPropertyId, "late, night", nullptr);
        edited.setProperty (SongEntry::TempoPropertyId, 97.0, nullptr);
        juce::Image cover (juce::Image::ARGB, 8, 8, true);
        cover.clear (cover.getBounds(), juce::Colours::teal);
        SongEntry editedEntry;
        editedEntry.wrap (edited);
        editedEntry.setCoverImage (cover);
        SongLibrary::updateSongTuning (editedEntry, 1, "Eb", tuning.getValueTree());

        juce::StringArray told;
        iface.editSong (editBuffer, [&] (juce::ValueTree song, auto, auto, SongLibraryInterface::ApplyStep apply) { apply (song, edited); },
                        nullptr, count (started), count (done), [&told] (juce::String message) { told.add (message); });
        ASSERT_TRUE (iface.isPullInProgress());

        setStatus (MivuProperties::disconnected);
        EXPECT_EQ (done, 1) << "the overlay goes";
        EXPECT_FALSE (events.contains ("save")) << "no buffer is saved";
        EXPECT_EQ (editBuffer[SongEntry::DescriptionPropertyId].toString(), "") << "the buffer follows the device, not the edit";

        if (c.kept)
        {
            EXPECT_TRUE (told.isEmpty());
            EXPECT_EQ (target[SongEntry::NamePropertyId].toString(), c.newName);
            EXPECT_EQ (target[SongEntry::ArtistPropertyId].toString(), "Someone");
            EXPECT_EQ (target[SongEntry::DescriptionPropertyId].toString(), "Edited offline");
            EXPECT_EQ (target[SongEntry::TagListPropertyId].toString(), "late, night");
            EXPECT_DOUBLE_EQ ((double) target[SongEntry::TempoPropertyId], 97.0);
            EXPECT_TRUE (CoverImageHelper::getCoverImage (target).isValid());
            const auto key = target.getChildWithName (TuningEntry::TuningId);
            EXPECT_EQ (TuningEntry::getKey (key), "Eb");
            EXPECT_EQ (TuningEntry::getScaleIndex (key), 1);
            // The parts' sounds are the library's own.
            for (const char* mode : { "Drums", "Bass" })
                EXPECT_TRUE (SongEntry::getModeChildVT (target, mode).getChildWithName (PresetEntry::SoundPresetChildId)
                                 .isEquivalentTo (SongEntry::getModeChildVT (untouched, mode).getChildWithName (PresetEntry::SoundPresetChildId)));
            EXPECT_TRUE (logger.waitFor ("the device was not updated"));
        }
        else
        {
            EXPECT_EQ (told, juce::StringArray { SongLibraryInterface::editNotSavedMessage });
            if (target.isValid())
                EXPECT_TRUE (target.isEquivalentTo (untouched)) << "nothing saved";
            EXPECT_TRUE (logger.waitFor ("is not saved"));
        }

        // The marker the engine still flips applies nothing later.
        pullCompletes();
        EXPECT_FALSE (events.contains ("save"));
    }
}
