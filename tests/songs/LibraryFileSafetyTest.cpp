#include "content/PresetEntry.h"
#include "content/PresetLibrary.h"
#include "content/PresetList.h"
#include "content/PresetManager.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongManager.h"
#include "tests/songs/SongTrees.h"
#include "tests/support/FileWriteWatcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ObservedFolderManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// What a user wrote into the library folders, by hand or through the
// application, is never lost: real folders, real monitor threads.
namespace
{
    using ObservedSongManager = mivutest::ObservedFolderManager<SongManager>;
    using ObservedPresetManager = mivutest::ObservedFolderManager<PresetManager>;
    const juce::String passMarker ("pass-marker.txt");
    const juce::Identifier descriptionId ("description");

    // Root reads and writes whatever the permissions say: for the scope the
    // process acts as an ordinary user (all threads), so they count.
    struct ScopedOrdinaryUser
    {
        ScopedOrdinaryUser()  { if (::geteuid() == 0) switched = ::seteuid (65534) == 0; }
        ~ScopedOrdinaryUser() { if (switched) (void) ::seteuid (0); }
        bool switched = false;
    };

    juce::ValueTree songNamed (const juce::String& name)
    {
        auto song = songtrees::newSong();
        song.setProperty (SongEntry::NamePropertyId, name, nullptr);
        SongEntry::updateStructure (song);
        return song;
    }

    class LibraryFileSafety : public testing::Test
    {
    protected:
        void SetUp() override
        {
            data = mivutest::makeUniqueTempFolder ("mivu-library-safety");
            ASSERT_TRUE (data.isDirectory());

            // The ordinary user of the permission tests owns the folders.
            songs = data.getChildFile (SongManager::SongsFolderName);
            ASSERT_TRUE (songs.createDirectory().wasOk());
            for (const auto& f : { data, songs })
                if (::geteuid() == 0)
                    (void) ::chown (f.getFullPathName().toRawUTF8(), 65534, 65534);
            ASSERT_TRUE (songs.getChildFile (passMarker).replaceWithText ("counts passes"));
        }

        void TearDown() override
        {
            manager.reset();
            ::chmod (songs.getFullPathName().toRawUTF8(), 0777);
            data.deleteRecursively();
        }

        void start()
        {
            watcher = std::make_unique<FileWriteWatcher> (songs);
            manager = std::make_unique<ObservedSongManager>();
            manager->onSaveProblem = [this] (juce::String message) { problems.add (message); };
            manager->init (appTree, runtimeRoot, songs.getFullPathName());
        }

        juce::File song (const juce::String& fileName) const { return songs.getChildFile (fileName); }
        juce::ValueTree library() const { return runtimeRoot.getChildWithName (SongLibrary::SongLibraryId); }
        juce::ValueTree librarySong (const juce::String& name) const { return library().getChildWithProperty (SongEntry::NamePropertyId, name); }
        bool waitForPasses (int passes) { return manager->waitForPasses (passMarker, passes); }

        // As if it had lain there for a while: read by the first pass.
        bool writeSettledSong (const juce::String& fileName, const juce::ValueTree& tree) const
        {
            return song (fileName).replaceWithText (songtrees::fileText (tree))
                && song (fileName).setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10.0));
        }

        juce::String fileDescription (const juce::String& fileName) const
        {
            if (auto xml = juce::XmlDocument::parse (song (fileName)))
                return xml->getStringAttribute (descriptionId);
            return "(unreadable)";
        }

        juce::StringArray songFiles() const
        {
            juce::StringArray names;
            for (const auto& found : juce::RangedDirectoryIterator (songs, false, "*", juce::File::findFiles))
                if (found.getFile().getFileName() != passMarker)
                    names.add (found.getFile().getFileName());
            names.sort (false);
            return names;
        }

        juce::File data, songs;
        juce::ValueTree appTree { "MivuApp" }, runtimeRoot { "Runtime" };
        std::unique_ptr<FileWriteWatcher> watcher;
        std::unique_ptr<ObservedSongManager> manager;
        juce::StringArray problems;
    };
}

TEST_F (LibraryFileSafety, AHandEditIsReadAgainAndAnAppChangeMadeBeforeThatIsDroppedNotWrittenOverIt)
{
    mivutest::LogCapture logger;
    auto groove = songNamed ("Groove");
    groove.setProperty (descriptionId, "as saved", nullptr);
    ASSERT_TRUE (writeSettledSong ("Groove.song", groove));
    start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Groove").isValid(); }, 5000));
    ASSERT_TRUE (waitForPasses (1));

    // Edited by hand, then changed in the app before the edit has settled.
    auto edited = songNamed ("Groove");
    edited.setProperty (descriptionId, "edited by hand", nullptr);
    ASSERT_TRUE (song ("Groove.song").replaceWithText (songtrees::fileText (edited)));
    librarySong ("Groove").setProperty (SongEntry::TempoPropertyId, 99.0, nullptr);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Groove")[descriptionId].toString() == "edited by hand"; }, 8000));
    EXPECT_EQ (fileDescription ("Groove.song"), "edited by hand");
    EXPECT_TRUE (logger.waitFor ("Dropped a change"));

    // Changes made after the file was read again are saved, with the edit.
    librarySong ("Groove").setProperty (SongEntry::TempoPropertyId, 101.0, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return juce::XmlDocument::parse (song ("Groove.song"))->getDoubleAttribute ("tempo") == 101.0; }, 5000));
    EXPECT_EQ (fileDescription ("Groove.song"), "edited by hand");
    EXPECT_EQ (library().getNumChildren(), 1);
}

TEST_F (LibraryFileSafety, ARemovedSongsFolderIsMadeAgainByTheNextSave)
{
    ASSERT_TRUE (writeSettledSong ("Old.song", songNamed ("Old")));
    start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Old").isValid(); }, 5000));

    ASSERT_TRUE (songs.deleteRecursively());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return library().getNumChildren() == 0; }, 5000));

    library().appendChild (songNamed ("Fresh"), nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return song ("Fresh.song").existsAsFile(); }, 5000));
    EXPECT_EQ (juce::XmlDocument::parse (song ("Fresh.song"))->getStringAttribute ("name"), "Fresh");
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
    EXPECT_TRUE (librarySong ("Fresh").isValid());
}

TEST_F (LibraryFileSafety, ANewSongNamedLikeAFileJustDroppedInTakesTheNextFreeName)
{
    start();
    ASSERT_TRUE (waitForPasses (1));

    // Dropped in, not yet read (it has not settled), then a new song of
    // that name; and a second one whose name is already in the library's
    // cache.
    auto dropped = songNamed ("Groove");
    dropped.setProperty (descriptionId, "dropped in", nullptr);
    ASSERT_TRUE (song ("Groove.song").replaceWithText (songtrees::fileText (dropped)));
    library().appendChild (songNamed ("Groove"), nullptr);
    library().appendChild (songNamed ("Groove"), nullptr);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return songFiles().size() == 3 && library().getNumChildren() == 3; }, 8000))
        << songFiles().joinIntoString (", ");
    EXPECT_EQ (songFiles(), (juce::StringArray { "Groove (1).song", "Groove (2).song", "Groove.song" }));
    EXPECT_EQ (fileDescription ("Groove.song"), "dropped in");
    EXPECT_TRUE (librarySong ("Groove (1)").isValid());
    EXPECT_TRUE (librarySong ("Groove (2)").isValid());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Groove")[descriptionId].toString() == "dropped in"; }, 5000));
}

TEST_F (LibraryFileSafety, ARenameRefusedOnDiskPutsTheOldNameBack)
{
    ASSERT_TRUE (writeSettledSong ("A.song", songNamed ("A")));
    start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("A").isValid(); }, 5000));

    // A file of the new name, dropped in just before the rename.
    ASSERT_TRUE (song ("B.song").replaceWithText (songtrees::fileText (songNamed ("B"))));
    auto a = librarySong ("A");
    a.setProperty (SongEntry::NamePropertyId, "B", nullptr);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return a[SongEntry::NamePropertyId].toString() == "A"; }, 5000));
    ASSERT_TRUE (waitForPasses (1));
    EXPECT_TRUE (song ("A.song").existsAsFile());
    EXPECT_EQ (juce::XmlDocument::parse (song ("B.song"))->getStringAttribute ("name"), "B");
}

TEST_F (LibraryFileSafety, TwoSongsOfOneNameLoseTheOneWhoseFileWent)
{
    ASSERT_TRUE (writeSettledSong ("Twin.song", songNamed ("Twin")));
    start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Twin").isValid(); }, 5000));
    const auto fromDisk = librarySong ("Twin");

    // A second song of that name placed first in the library, with no file
    // of its own yet: the file's removal must take the song it belonged to.
    auto other = songNamed ("Twin");
    library().addChild (other, 0, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return song ("Twin (1).song").existsAsFile(); }, 5000));
    ASSERT_TRUE (song ("Twin.song").deleteFile());

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! fromDisk.getParent().isValid(); }, 5000));
    EXPECT_EQ (other.getParent(), library());
}

TEST_F (LibraryFileSafety, AFileUnreadableForItsPermissionsIsNotMovedAsideAndJoinsOnceReadable)
{
    mivutest::LogCapture logger;
    ScopedOrdinaryUser ordinary;
    ASSERT_TRUE (writeSettledSong ("Locked.song", songNamed ("Locked")));
    ASSERT_EQ (::chmod (song ("Locked.song").getFullPathName().toRawUTF8(), 0000), 0);
    start();
    ASSERT_TRUE (waitForPasses (3));

    EXPECT_FALSE (librarySong ("Locked").isValid());
    EXPECT_EQ (songFiles(), juce::StringArray { "Locked.song" });
    EXPECT_TRUE (logger.waitFor ("Cannot read \"" + song ("Locked.song").getFullPathName() + "\": Permission denied"));
    EXPECT_FALSE (logger.contains ("corrupted"));

    ASSERT_EQ (::chmod (song ("Locked.song").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Locked").isValid(); }, 5000));
    EXPECT_EQ (songFiles(), juce::StringArray { "Locked.song" });
}

TEST_F (LibraryFileSafety, ASaveIntoAReadOnlyFolderTellsTheUserOnceAndSucceedsLaterOnce)
{
    ScopedOrdinaryUser ordinary;
    ASSERT_TRUE (writeSettledSong ("Groove.song", songNamed ("Groove")));
    start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Groove").isValid(); }, 5000));
    ASSERT_TRUE (waitForPasses (1));

    ASSERT_EQ (::chmod (songs.getFullPathName().toRawUTF8(), 0555), 0);
    for (double tempo : { 90.0, 91.0 })
    {
        librarySong ("Groove").setProperty (SongEntry::TempoPropertyId, tempo, nullptr);
        ASSERT_TRUE (waitForPasses (2));
    }

    ASSERT_EQ (problems.size(), 1) << problems.joinIntoString ("\n");
    EXPECT_TRUE (problems[0].contains (songs.getFullPathName())) << problems[0];
    EXPECT_TRUE (problems[0].contains ("Permission denied")) << problems[0];
    EXPECT_EQ (manager->getUnsavedEntryNames(), juce::StringArray { "Groove" });

    ASSERT_EQ (::chmod (songs.getFullPathName().toRawUTF8(), 0755), 0);
    librarySong ("Groove").setProperty (SongEntry::TempoPropertyId, 92.0, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return juce::XmlDocument::parse (song ("Groove.song"))->getDoubleAttribute ("tempo") == 92.0; }, 5000));
    EXPECT_TRUE (manager->getUnsavedEntryNames().isEmpty());
    EXPECT_EQ (problems.size(), 1);
}

TEST_F (LibraryFileSafety, AFolderThatCannotBeMadeAgainIsToldOnceAndTheSongStaysInMemory)
{
    start();
    ASSERT_TRUE (waitForPasses (1));

    // The folder goes, and a plain file takes its place.
    ASSERT_TRUE (songs.deleteRecursively());
    ASSERT_TRUE (songs.replaceWithText ("not a folder"));
    library().appendChild (songNamed ("Kept"), nullptr);
    library().appendChild (songNamed ("Also Kept"), nullptr);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return manager->getUnsavedEntryNames().size() == 2; }, 5000));
    mivutest::pumpFor (1200);
    ASSERT_EQ (problems.size(), 1) << problems.joinIntoString ("\n");
    EXPECT_TRUE (problems[0].contains (songs.getFullPathName())) << problems[0];
    EXPECT_TRUE (librarySong ("Kept").isValid());
    EXPECT_TRUE (librarySong ("Also Kept").isValid());
}

TEST_F (LibraryFileSafety, ASymbolicallyLinkedSongKeepsItsLinkAfterAnEdit)
{
    const auto elsewhere = data.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    const auto target = elsewhere.getChildFile ("Linked.song");
    ASSERT_TRUE (target.replaceWithText (songtrees::fileText (songNamed ("Linked"))));
    ASSERT_TRUE (target.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10.0)));
    ASSERT_EQ (::symlink ("../elsewhere/Linked.song", song ("Linked.song").getFullPathName().toRawUTF8()), 0);

    start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Linked").isValid(); }, 5000));
    librarySong ("Linked").setProperty (descriptionId, "through the link", nullptr);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return juce::XmlDocument::parse (target)->getStringAttribute (descriptionId) == "through the link"; }, 5000));
    EXPECT_TRUE (song ("Linked.song").isSymbolicLink());
    EXPECT_EQ (song ("Linked.song").getLinkedTarget(), target);
    ASSERT_TRUE (waitForPasses (2));
    EXPECT_EQ (library().getNumChildren(), 1);
}

TEST_F (LibraryFileSafety, LeftoverTemporaryFilesOfAnInterruptedSaveGoAtTheNextStart)
{
    const char* ours[] = { ".Groove.song.1f2e3d4c5b6a7980.tmp", ".Other.song.a.tmp" };
    const char* notOurs[] = { ".Groove.song.tmp", ".notes.txt.1f2e.tmp", "Groove.song.1f2e.tmp", ".Groove.song.XYZ.tmp", "backup.tmp" };

    for (auto* name : ours)
        ASSERT_TRUE (song (name).replaceWithText ("<SongEntry name=\"half"));
    for (auto* name : notOurs)
        ASSERT_TRUE (song (name).replaceWithText ("someone else's"));

    start();
    ASSERT_TRUE (waitForPasses (1));

    juce::StringArray expected (notOurs);
    expected.sort (false);
    EXPECT_EQ (songFiles(), expected);
}

TEST_F (LibraryFileSafety, AMergeOfAFullSongIntoALibrarySongWritesTheFileOnce)
{
    auto groove = songNamed ("Groove");
    ASSERT_TRUE (writeSettledSong ("Groove.song", groove));
    start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Groove").isValid(); }, 5000));
    ASSERT_TRUE (waitForPasses (1));
    ASSERT_EQ (watcher->writesOf ("Groove.song").size(), 0u);

    auto full = songtrees::fullSong();
    full.setProperty (SongEntry::NamePropertyId, "Groove", nullptr);
    SongLibrary::updateSong (full, librarySong ("Groove"));

    ASSERT_TRUE (waitForPasses (2));
    EXPECT_EQ (watcher->writesOf ("Groove.song").size(), 1u);

    // What was written is the whole merged song.
    auto written = songtrees::fromText (song ("Groove.song").loadFileAsString());
    auto merged = librarySong ("Groove").createCopy();
    merged.removeProperty (DirectoryContentMonitor::CacheUuidPropertyId, nullptr);
    EXPECT_TRUE (written.isEquivalentTo (merged));
}

TEST_F (LibraryFileSafety, ChangesMadeJustBeforeTheManagerGoesAreWritten)
{
    ASSERT_TRUE (writeSettledSong ("Groove.song", songNamed ("Groove")));
    start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong ("Groove").isValid(); }, 5000));

    librarySong ("Groove").setProperty (descriptionId, "last words", nullptr);
    library().appendChild (songNamed ("Born Late"), nullptr);
    manager.reset();

    EXPECT_EQ (fileDescription ("Groove.song"), "last words");
    EXPECT_TRUE (song ("Born Late.song").existsAsFile());
}

//==============================================================================
namespace
{
    // A character of four bytes, for a copy to stop inside.
    const char* const clef = "\xf0\x9d\x84\x9e";

    // A writer that stops for a while inside a closing tag, or inside the
    // last character of four bytes, as a slow copy or a sync tool does.
    void writeInTwoHalves (const juce::File& file, const juce::String& text, int pauseMs)
    {
        const auto bytes = text.toStdString();
        auto cut = bytes.rfind (clef);
        if (cut != std::string::npos)
            cut += 2;
        else if ((cut = bytes.rfind ("</")) != std::string::npos)
            cut += 4;
        else
            cut = bytes.size() / 2;

        auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
        ASSERT_NE (out, nullptr);
        std::fwrite (bytes.data(), 1, cut, out);
        std::fflush (out);
        std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
        std::fwrite (bytes.data() + cut, 1, bytes.size() - cut, out);
        std::fclose (out);
    }

    juce::ValueTree presetNamed (const juce::String& name)
    {
        PresetEntry entry;
        entry.init ({}, true);
        auto preset = entry.getValueTree();
        preset.setProperty (PresetEntry::NamePropertyId, name, nullptr);
        preset.setProperty (descriptionId, "a preset of " + juce::String (name.length()) + " letters", nullptr);
        return preset;
    }
}

TEST_F (LibraryFileSafety, E2EASongAndAPresetCopiedInSlowlyEndWholeAndLoadOnceComplete)
{
    start();
    ObservedPresetManager presets;
    const auto presetsFolder = data.getChildFile (PresetManager::PresetsFolderName);
    presets.init (appTree, runtimeRoot, presetsFolder.getFullPathName());
    const auto bass = presetsFolder.getChildFile ("Bass");
    ASSERT_TRUE (waitForPasses (1));

    struct Case { juce::File file; juce::String text; int pauseMs; };
    std::vector<Case> cases;
    for (int pause : { 1000, 3000 })
    {
        auto s = songtrees::fullSong();
        const auto name = "Slow " + juce::String (pause);
        s.setProperty (SongEntry::NamePropertyId, name, nullptr);
        SongEntry::updateStructure (s);
        cases.push_back ({ song (name + ".song"), songtrees::fileText (s), pause });
        cases.push_back ({ bass.getChildFile (name + ".mivupreset"), presetNamed (name).createXml()->toString(), pause });
    }

    // Written by another program, which keeps characters as they are: the
    // copy stops inside one for longer than the settle time.
    {
        auto s = songtrees::fullSong();
        s.setProperty (SongEntry::NamePropertyId, "Slow clef", nullptr);
        SongEntry::updateStructure (s);
        const auto text = songtrees::fileText (s).replaceFirstOccurrenceOf (
            "<SongEntry ", "<SongEntry note=\"clef " + juce::String::fromUTF8 (clef) + " here\" ");
        cases.push_back ({ song ("Slow clef.song"), text, 3000 });
    }

    std::vector<std::thread> writers;
    for (auto& c : cases)
        writers.emplace_back ([&c] { writeInTwoHalves (c.file, c.text, c.pauseMs); });
    for (auto& w : writers)
        w.join();

    const auto bassList = runtimeRoot.getChildWithName (PresetLibrary::PresetLibraryId)
                              .getChildWithProperty (PresetList::ModePropertyId, "Bass");
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        return librarySong ("Slow 1000").isValid() && librarySong ("Slow 3000").isValid() && librarySong ("Slow clef").isValid()
               && bassList.getNumChildren() == 2;
    }, 10000));
    ASSERT_TRUE (waitForPasses (2));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        EXPECT_EQ (c.file.loadFileAsString(), c.text);
    }

    EXPECT_EQ (library().getNumChildren(), 3);
    EXPECT_EQ (librarySong ("Slow clef")["note"].toString(), "clef " + juce::String::fromUTF8 (clef) + " here");
    EXPECT_FALSE (song ("Slow clef.song.corrupt").exists());
    EXPECT_EQ (librarySong ("Slow 3000").getNumChildren(), songtrees::fromText (cases[2].text).getNumChildren());
    EXPECT_EQ (bassList.getChildWithProperty (PresetEntry::NamePropertyId, "Slow 3000")[descriptionId].toString(), "a preset of 9 letters");
}
