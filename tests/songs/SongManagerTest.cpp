#include "content/ModifierEntry.h"
#include "content/ModifierList.h"
#include "content/TuningEntry.h"
#include "device/MivuLoopData.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongManager.h"
#include "tests/songs/SongTrees.h"
#include "tests/support/FileWriteWatcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ObservedFolderManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using ObservedSongManager = mivutest::ObservedFolderManager<SongManager>;
    const juce::String passMarker ("pass-marker.txt");

    juce::File fixture (const juce::String& name)
    {
        return juce::File (MIVU_SONG_FIXTURES_DIR).getChildFile (name);
    }

    // A song as this version writes it: nothing for the update to add.
    juce::ValueTree currentSong (const juce::String& name)
    {
        auto song = songtrees::newSong();
        song.setProperty (SongEntry::NamePropertyId, name, nullptr);
        SongEntry::updateStructure (song);
        return song;
    }

    using mivutest::childNames;

    class SongManagerTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            data = mivutest::makeUniqueTempFolder ("mivu-song-manager");
            ASSERT_TRUE (data.isDirectory());
            folder = data.getChildFile (SongManager::SongsFolderName);
            ASSERT_TRUE (folder.createDirectory().wasOk());
            ASSERT_TRUE (folder.getChildFile (passMarker).replaceWithText ("counts passes"));
        }

        void TearDown() override
        {
            manager.reset();
            data.deleteRecursively();
        }

        // Writes are counted from here on: the files a test lays out before
        // are not the manager's.
        void start()
        {
            watcher = std::make_unique<FileWriteWatcher> (folder);
            manager = std::make_unique<ObservedSongManager>();
            manager->init (appTree, runtimeRoot, folder.getFullPathName());
        }

        void writeSongFile (const juce::String& fileName, const juce::ValueTree& song)
        {
            ASSERT_TRUE (file (fileName).replaceWithText (songtrees::fileText (song)));
        }

        juce::File file (const juce::String& fileName) const { return folder.getChildFile (fileName); }
        juce::ValueTree library() const { return runtimeRoot.getChildWithName (SongLibrary::SongLibraryId); }
        juce::ValueTree librarySong (const juce::String& name) const { return library().getChildWithProperty (SongEntry::NamePropertyId, name); }
        size_t writesOf (const juce::String& fileName) { return watcher->writesOf (fileName).size(); }

        bool waitForNames (const juce::StringArray& expected)
        {
            return mivutest::pumpUntil ([&] { return childNames (library()) == expected; }, 10000);
        }

        bool waitForPasses (int passes) { return manager->waitForPasses (passMarker, passes); }

        juce::ValueTree readFile (const juce::String& fileName) const
        {
            if (auto xml = juce::XmlDocument::parse (file (fileName)))
                return juce::ValueTree::fromXml (*xml);
            return {};
        }

        juce::StringArray songFiles() const { return mivutest::fileNamesIn (folder, "*.song"); }

        juce::File data, folder;
        juce::ValueTree appTree { "MivuApp" }, runtimeRoot { "Runtime" };
        std::unique_ptr<FileWriteWatcher> watcher;
        std::unique_ptr<ObservedSongManager> manager;
    };
}

TEST (SongStructureUpdate, AnOlderSongGetsTheCurrentShape)
{
    auto song = songtrees::fromText (fixture ("old-format.song").loadFileAsString());
    ASSERT_TRUE (song.isValid());
    EXPECT_TRUE (SongEntry::updateStructure (song));

    const auto tuning = song.getChild (song.getNumChildren() - 1);
    EXPECT_EQ (tuning.getType(), TuningEntry::TuningId);
    EXPECT_EQ (tuning[TuningEntry::KeyPropertyId].toString(), "Gb");
    EXPECT_EQ (tuning[TuningEntry::TypePropertyId].toString(), "tonal");
    // The notes were worked out for the old key before it was renamed.
    TuningEntry fSharp;
    fSharp.wrap (TuningEntry::create (TuningEntry::TonalTypeString));
    fSharp.setKey ("F#");
    EXPECT_EQ (tuning[TuningEntry::TuningPropertyId].toString(), fSharp.getValueTree()[TuningEntry::TuningPropertyId].toString());
    EXPECT_FALSE (song.hasProperty ("key"));
    EXPECT_FALSE (song.hasProperty (SongEntry::OldSongQuantizePropertyId));
    ASSERT_TRUE (song.hasProperty (SongEntry::ReadOnlyPropertyId));
    EXPECT_FALSE (SongEntry::isReadOnly (song));

    for (const auto* mode : { "Drums", "Bass", "Chords", "Lead" })
    {
        SCOPED_TRACE (mode);
        const auto part = SongEntry::getModeChildVT (song, mode);
        EXPECT_EQ ((int) part[SongEntry::ModeQuantizePropertyId], 2);
        EXPECT_EQ ((int) part[SongEntry::ModeVolumePropertyId], 200);
        EXPECT_TRUE (part.getChildWithName (MivuLoopData::LoopDataId).isValid());
    }

    // Parts keep their own tunings; the mixer part is not visited.
    EXPECT_EQ (SongEntry::getModeChildVT (song, "Bass").getChildWithName (TuningEntry::TuningId)[TuningEntry::KeyPropertyId].toString(), "C#");
    const auto mixer = SongEntry::getModeChildVT (song, "Mixer");
    EXPECT_FALSE (mixer.hasProperty (SongEntry::ModeVolumePropertyId));
    EXPECT_FALSE (mixer.hasProperty (SongEntry::ModeQuantizePropertyId));
    EXPECT_FALSE (mixer.getChildWithName (MivuLoopData::LoopDataId).isValid());

    EXPECT_FALSE (SongEntry::updateStructure (song));
}

TEST (SongStructureUpdate, OnlyTheFiveSharpKeysOfTheSongTuningAreRenamed)
{
    struct Case { const char* key; const char* expected; };
    const Case cases[] = {
        { "C#", "Db" }, { "D#", "Eb" }, { "F#", "Gb" }, { "G#", "Ab" }, { "A#", "Bb" },
        { "c#", "c#" }, { "E#", "E#" }, { "B#", "B#" }, { "Db", "Db" }, { "C", "C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto song = currentSong ("Song");
        auto tuning = song.getChildWithName (TuningEntry::TuningId);
        tuning.setProperty (TuningEntry::KeyPropertyId, c.key, nullptr);
        const auto notes = tuning[TuningEntry::TuningPropertyId].toString();

        EXPECT_EQ (SongEntry::updateStructure (song), juce::String (c.key) != c.expected);
        EXPECT_EQ (tuning[TuningEntry::KeyPropertyId].toString(), c.expected);
        EXPECT_EQ (tuning[TuningEntry::TuningPropertyId].toString(), notes);
    }
}

TEST (SongStructureUpdate, APartsOwnQuantisationWinsOverTheOldSongWideOne)
{
    auto song = currentSong ("Song");
    song.setProperty (SongEntry::OldSongQuantizePropertyId, 2, nullptr);
    auto lead = SongEntry::getModeChildVT (song, "Lead");
    lead.setProperty (SongEntry::ModeQuantizePropertyId, 1, nullptr);
    auto bass = SongEntry::getModeChildVT (song, "Bass");
    bass.removeProperty (SongEntry::ModeQuantizePropertyId, nullptr);

    EXPECT_TRUE (SongEntry::updateStructure (song));
    EXPECT_EQ ((int) lead[SongEntry::ModeQuantizePropertyId], 1);
    EXPECT_EQ ((int) bass[SongEntry::ModeQuantizePropertyId], 2);
    EXPECT_FALSE (song.hasProperty (SongEntry::OldSongQuantizePropertyId));
}

TEST_F (SongManagerTest, AnOlderSongIsUpgradedAndWrittenBackOnceAndACurrentOneNever)
{
    ASSERT_TRUE (fixture ("old-format.song").copyFileTo (file ("Old Format.song")));
    writeSongFile ("Current.song", currentSong ("Current"));

    start();
    ASSERT_TRUE (waitForNames ({ "Current", "Old Format" }));
    ASSERT_TRUE (waitForPasses (2));

    EXPECT_EQ (writesOf ("Old Format.song"), 1u);
    EXPECT_EQ (writesOf ("Current.song"), 0u);

    const auto written = readFile ("Old Format.song");
    EXPECT_FALSE (written.hasProperty ("key"));
    EXPECT_EQ (written.getChild (written.getNumChildren() - 1)[TuningEntry::KeyPropertyId].toString(), "Gb");
    EXPECT_EQ ((int) SongEntry::getModeChildVT (written, "Chords")[SongEntry::ModeVolumePropertyId], 200);
    EXPECT_FALSE (written.hasProperty (DirectoryContentMonitor::CacheUuidPropertyId));
    EXPECT_FALSE (SongEntry::updateStructure (written));
}

TEST_F (SongManagerTest, FilesJoinByTheirExtensionUnderTheirFileNameInCodePointOrder)
{
    const auto longName = juce::String::repeatedString ("x", 70);
    for (const auto* name : { "b", "B", "a" })
        writeSongFile (juce::String (name) + ".song", currentSong (name));
    writeSongFile ("Demo.SONG", currentSong ("Demo"));
    writeSongFile ("Demo.song.txt", currentSong ("Not a song"));
    writeSongFile ("Stored.song", currentSong ("Another Name"));
    writeSongFile (longName + ".song", currentSong (longName));

    start();
    const auto shortened = longName.substring (0, 62);
    ASSERT_TRUE (waitForNames ({ "B", "Demo", "Stored", "a", "b", shortened }))
        << childNames (library()).joinIntoString (", ");
    ASSERT_TRUE (waitForPasses (2));

    EXPECT_TRUE (file (shortened + ".song").existsAsFile());
    EXPECT_FALSE (file (longName + ".song").exists());
    EXPECT_EQ (readFile ("Stored.song")[SongEntry::NamePropertyId].toString(), "Stored");
    EXPECT_EQ (writesOf ("Stored.song"), 1u);
    EXPECT_EQ (writesOf ("b.song"), 0u);
    EXPECT_TRUE (librarySong ("a")[DirectoryContentMonitor::CacheUuidPropertyId].toString().isNotEmpty());
}

TEST_F (SongManagerTest, LibraryEditsReachTheFolder)
{
    writeSongFile ("A.song", currentSong ("A"));
    writeSongFile ("Zed.song", currentSong ("Zed"));
    start();
    ASSERT_TRUE (waitForNames ({ "A", "Zed" }));

    {
        SongEntry song;
        song.wrap (librarySong ("A"));
        song.setName ("Tune");
    }
    ASSERT_TRUE (waitForNames ({ "Tune", "Zed" }));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return songFiles() == juce::StringArray { "Tune.song", "Zed.song" }; }, 10000));

    const auto writesBefore = writesOf ("Tune.song");
    SongEntry::getModeChildVT (librarySong ("Tune"), "Lead").setProperty (SongEntry::ModeVolumePropertyId, 90, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return (int) SongEntry::getModeChildVT (readFile ("Tune.song"), "Lead")[SongEntry::ModeVolumePropertyId] == 90; }, 10000));
    EXPECT_EQ (writesOf ("Tune.song"), writesBefore + 1);

    // Added and removed through the library.
    library().appendChild (currentSong ("Fresh"), nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return file ("Fresh.song").existsAsFile(); }, 10000));
    EXPECT_EQ (childNames (library()), (juce::StringArray { "Fresh", "Tune", "Zed" }));
    {
        SongLibrary songs;
        songs.wrap (runtimeRoot);
        songs.removeSong ("Zed");
    }
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return songFiles() == juce::StringArray { "Fresh.song", "Tune.song" }; }, 10000));

    // Changed on disk: a deleted file takes its song away, a renamed one
    // comes back under its new name.
    ASSERT_TRUE (file ("Fresh.song").deleteFile());
    ASSERT_TRUE (file ("Tune.song").moveFileTo (file ("B.song")));
    ASSERT_TRUE (waitForNames ({ "B" }));
    ASSERT_TRUE (waitForPasses (1));
    EXPECT_EQ (songFiles(), juce::StringArray { "B.song" });
    EXPECT_EQ (readFile ("B.song")[SongEntry::NamePropertyId].toString(), "B");

    // Too long for the library: kept cut, and the file follows at once.
    const auto name63 = juce::String::repeatedString ("y", 63);
    {
        SongEntry song;
        song.wrap (librarySong ("B"));
        song.setName (name63);
    }
    EXPECT_EQ (childNames (library()), juce::StringArray { name63.substring (0, 62) });
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return songFiles() == juce::StringArray { name63.substring (0, 62) + ".song" }; }, 10000));
    ASSERT_TRUE (waitForPasses (1));
    EXPECT_EQ (childNames (library()), juce::StringArray { name63.substring (0, 62) });
}

TEST_F (SongManagerTest, OlderFilesWithLongerNamesAreCutOnceToWhatTheLibraryKeeps)
{
    const auto x = [] (int n) { return juce::String::repeatedString ("x", n); };
    const auto eAcute = [] (int n) { return juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), n); };

    // The library's rule is 62 characters and 63 bytes; a cut leaves no blank.
    writeSongFile ("Harbour Lights at Midnight, Live at the Docks, Extended Remix 2.song", currentSong ("blank at the cut"));
    writeSongFile ("  " + x (70) + ".song", currentSong ("leading blanks"));
    writeSongFile (eAcute (40) + ".song", currentSong ("two-byte letters"));
    writeSongFile ("Fits.song", currentSong ("Fits"));
    start();

    const juce::StringArray expected { "Fits", "Harbour Lights at Midnight, Live at the Docks, Extended Remix",
                                       x (60), eAcute (31) };
    ASSERT_TRUE (waitForNames (expected)) << childNames (library()).joinIntoString ("|");
    ASSERT_TRUE (waitForPasses (2));
    EXPECT_EQ (childNames (library()), expected) << "cut once, not again";

    juce::StringArray files;
    for (const auto& name : expected)
    {
        files.add (name + ".song");
        EXPECT_EQ (readFile (name + ".song")[SongEntry::NamePropertyId].toString(), name);
    }
    files.sort (false);
    EXPECT_EQ (songFiles(), files);
}

TEST_F (SongManagerTest, ASongDeletedAndMadeAgainAtOnceKeepsItsFileName)
{
    auto old = currentSong ("X");
    old.setProperty (SongEntry::ArtistPropertyId, "old", nullptr);
    writeSongFile ("X.song", old);
    start();
    ASSERT_TRUE (waitForNames ({ "X" }));
    ASSERT_TRUE (waitForPasses (1));

    // Within one turn of the message loop, so before the thread's next pass.
    {
        SongLibrary songs;
        songs.wrap (runtimeRoot);
        songs.removeSong ("X");
    }
    auto fresh = currentSong ("X");
    fresh.setProperty (SongEntry::ArtistPropertyId, "new", nullptr);
    library().appendChild (fresh, nullptr);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return readFile ("X.song")[SongEntry::ArtistPropertyId].toString() == "new"; }, 10000));
    ASSERT_TRUE (waitForPasses (2));
    EXPECT_EQ (songFiles(), juce::StringArray { "X.song" });
    EXPECT_EQ (childNames (library()), juce::StringArray { "X" });
    EXPECT_EQ (librarySong ("X"), fresh);
    EXPECT_EQ (readFile ("X.song")[SongEntry::ArtistPropertyId].toString(), "new");
}

TEST_F (SongManagerTest, OnlyTheFirstFolderIsEverWatched)
{
    start();
    const auto other = data.getChildFile ("Other");
    ASSERT_TRUE (other.createDirectory().wasOk());
    ASSERT_TRUE (other.getChildFile ("Elsewhere.song").replaceWithText (songtrees::fileText (currentSong ("Elsewhere"))));

    manager->setLocation (other.getFullPathName());
    EXPECT_EQ (library()[SongLibrary::LocationPropertyId].toString(), other.getFullPathName());

    writeSongFile ("Here.song", currentSong ("Here"));
    ASSERT_TRUE (waitForNames ({ "Here" }));
    ASSERT_TRUE (waitForPasses (1));
    EXPECT_EQ (childNames (library()), juce::StringArray { "Here" });
}

TEST_F (SongManagerTest, AListEditInsideASongRewritesItsFile)
{
    writeSongFile ("Song.song", currentSong ("Song"));
    start();
    ASSERT_TRUE (waitForNames ({ "Song" }));

    auto modifiers = SongEntry::getModeChildVT (librarySong ("Song"), "Bass").getChildWithName (ModifierList::ModifierListId);
    ASSERT_TRUE (modifiers.isValid());
    auto modifier = ModifierEntry::create();
    modifier.setProperty (ModifierEntry::ModifierDataPropertyId, "c2F2ZWQ=", nullptr);
    modifiers.appendChild (modifier, nullptr);

    const auto savedModifiers = [&]
    {
        return SongEntry::getModeChildVT (readFile ("Song.song"), "Bass").getChildWithName (ModifierList::ModifierListId).getNumChildren();
    };
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return savedModifiers() == 1; }, 10000));

    modifiers.removeChild (0, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return savedModifiers() == 0; }, 10000));
}

TEST_F (SongManagerTest, AnUnreadableFileIsKeptAsideAndAFileBeingCopiedInIsReadWhenComplete)
{
    mivutest::LogCapture logger;
    const juce::String garbage ("<SongEntry name=\"Broken\" <<< not a song");
    ASSERT_TRUE (file ("Broken.song").replaceWithText (garbage));
    ASSERT_TRUE (file ("Broken.song").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1.0)));
    ASSERT_TRUE (file ("Empty.song").replaceWithText ("<NotASong/>"));
    ASSERT_TRUE (file ("Empty.song").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1.0)));

    const auto whole = songtrees::fileText (currentSong ("Copied"));
    ASSERT_TRUE (file ("Copied.song").replaceWithText (whole.substring (0, whole.length() / 2)));

    start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return file ("Broken.song.corrupt").existsAsFile() && file ("Empty.song.corrupt").existsAsFile(); }, 10000));
    EXPECT_EQ (file ("Broken.song.corrupt").loadFileAsString(), garbage);
    EXPECT_FALSE (file ("Broken.song").exists());
    EXPECT_TRUE (logger.waitFor ("Moved the unreadable file \"" + file ("Broken.song").getFullPathName() + "\" to \""
                                 + file ("Broken.song.corrupt").getFullPathName() + "\""));

    // Still being copied when first seen: left where it is.
    ASSERT_TRUE (waitForPasses (1));
    EXPECT_TRUE (file ("Copied.song").existsAsFile());
    EXPECT_FALSE (file ("Copied.song.corrupt").exists());
    ASSERT_TRUE (file ("Copied.song").replaceWithText (whole));
    ASSERT_TRUE (waitForNames ({ "Copied" }));

    // A new song of the broken one's name is written beside the kept file.
    auto fresh = currentSong ("Broken");
    library().appendChild (fresh, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return readFile ("Broken.song")[SongEntry::NamePropertyId].toString() == "Broken"; }, 10000));
    EXPECT_EQ (file ("Broken.song.corrupt").loadFileAsString(), garbage);
}

TEST_F (SongManagerTest, RenamesThatCannotBeFileNamesArePutBackAndLogged)
{
    mivutest::LogCapture logger;
    writeSongFile ("A.song", currentSong ("A"));
    writeSongFile ("B.song", currentSong ("B"));
    start();
    ASSERT_TRUE (waitForNames ({ "A", "B" }));
    ASSERT_TRUE (waitForPasses (1));
    const auto aText = file ("A.song").loadFileAsString(), bText = file ("B.song").loadFileAsString();

    struct Case { const char* name; const char* reason; };
    const Case cases[] = { { "B", "another entry has that name" }, { "a/b", "it cannot be a file name" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray heard;
        SongEntry song;
        song.wrap (librarySong ("A"));
        song.startListening();
        song.onNameChange = [&] (juce::String name) { heard.add (name); };

        song.getValueTree().setProperty (SongEntry::NamePropertyId, c.name, nullptr);
        EXPECT_EQ (song.getValueTree()[SongEntry::NamePropertyId].toString(), "A");
        EXPECT_EQ (heard, (juce::StringArray { c.name, "A" }));
        EXPECT_TRUE (logger.waitFor ("Refused to rename \"A\" to \"" + juce::String (c.name) + "\": " + c.reason));
    }

    ASSERT_TRUE (waitForPasses (2));
    EXPECT_EQ (songFiles(), (juce::StringArray { "A.song", "B.song" }));
    EXPECT_EQ (file ("A.song").loadFileAsString(), aText);
    EXPECT_EQ (file ("B.song").loadFileAsString(), bText);
    EXPECT_EQ (writesOf ("A.song"), 0u);
    EXPECT_EQ (writesOf ("B.song"), 0u);

    // A new song whose name cannot be its file gets a plain one, and keeps it.
    library().appendChild (currentSong ("x/y"), nullptr);
    EXPECT_TRUE (librarySong ("x_y").isValid());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return file ("x_y.song").existsAsFile(); }, 5000));
    EXPECT_EQ (readFile ("x_y.song")[SongEntry::NamePropertyId].toString(), "x_y");
    EXPECT_FALSE (data.getChildFile ("x").exists());
}

TEST_F (SongManagerTest, HooksRunOnTheMonitorThreadAndListenersOnTheMessageThread)
{
    ASSERT_TRUE (fixture ("old-format.song").copyFileTo (file ("Old.song")));
    writeSongFile ("Gone.song", currentSong ("Gone"));
    start();
    ASSERT_TRUE (waitForNames ({ "Gone", "Old" }));
    ASSERT_TRUE (file ("Gone.song").deleteFile());
    ASSERT_TRUE (waitForNames ({ "Old" }));
    SongEntry::getModeChildVT (librarySong ("Old"), "Bass").setProperty (SongEntry::ModeVolumePropertyId, 10, nullptr);
    ASSERT_TRUE (waitForPasses (1));

    EXPECT_EQ (manager->hookThreadNames(), (std::set<juce::String> { "DirectoryContentMonitor-SongManager" }));
    EXPECT_GT (manager->listenerCalls(), 0);
    EXPECT_EQ (manager->listenerCallsOffTheMessageThread(), 0);
}
