#include "tests/songs/EditBufferFixture.h"
#include "tests/songs/SongTrees.h"

#include "songs/SongManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UniqueTempFolder.h"

namespace
{
    // In child order, joined by "|" so a failure reads as text.
    juce::String libraryNames (const EditBufferRig& f)
    {
        juce::StringArray names;
        for (const auto& song : f.library.getValueTree())
            names.add (song["name"].toString());
        return names.joinIntoString ("|");
    }

    juce::ValueTree librarySong (const EditBufferRig& f, const juce::String& name)
    {
        for (const auto& song : f.library.getValueTree())
            if (song["name"].toString() == name)
                return song;
        return {};
    }

    void nameOnDevice (EditBufferRig& f, const juce::String& name)
    {
        f.device().setProperty ("songName", name, nullptr);
    }

    juce::ValueTree bassPatch (const juce::ValueTree& song)
    {
        return SongEntry::getSoundPresetChild (SongEntry::getModeChildVT (song, "Bass"));
    }
}

TEST (EditBufferSave, AddsOrUpdatesTheLibrarySongOfItsName)
{
    struct Case
    {
        const char* what;
        std::function<void (EditBufferRig&)> run;
    };

    const Case cases[] = {
        { "a factory song of its name is left alone", [] (EditBufferRig& f)
          {
              auto factory = f.addLibraryCopy ("Groove");
              factory.setProperty ("readOnly", true, nullptr);
              factory.setProperty ("tempo", 100.0, nullptr);
              const auto factoryBefore = factory.createCopy();
              nameOnDevice (f, "Groove");
              bassPatch (f.buffer()).setProperty ("octave", 5, nullptr);

              f.manager->saveEditBufferToLibrary();

              EXPECT_EQ (libraryNames (f), "Groove|Groove (1)");
              EXPECT_TRUE (factory.isEquivalentTo (factoryBefore));
              EXPECT_EQ (f.buffer()["name"].toString(), "Groove (1)");
              EXPECT_EQ (f.device()["songName"].toString(), "Groove (1)");
              EXPECT_EQ ((int) bassPatch (librarySong (f, "Groove (1)"))["octave"], 5);
              EXPECT_EQ ((double) librarySong (f, "Groove (1)")["tempo"], 100.0);
              EXPECT_FALSE (f.manager->isModified());
          } },
        { "no name gives New Song, then New Song (1)", [] (EditBufferRig& f)
          {
              f.manager->saveEditBufferToLibrary();
              EXPECT_EQ (libraryNames (f), "New Song");
              EXPECT_EQ (f.device()["songName"].toString(), "New Song");

              nameOnDevice (f, "");
              f.manager->saveEditBufferToLibrary();
              EXPECT_EQ (libraryNames (f), "New Song|New Song (1)");
              EXPECT_EQ (f.buffer()["name"].toString(), "New Song (1)");
              EXPECT_EQ (f.device()["songName"].toString(), "New Song (1)");
          } },
        { "a second save updates the song in place", [] (EditBufferRig& f)
          {
              nameOnDevice (f, "Live Set");
              f.manager->saveEditBufferToLibrary();
              const auto saved = librarySong (f, "Live Set");
              ASSERT_TRUE (saved.isValid());
              EXPECT_FALSE (f.manager->isModified());

              bassPatch (f.buffer()).setProperty ("octave", 6, nullptr);
              f.buffer().setProperty ("tempo", 133.0, nullptr);
              EXPECT_TRUE (f.manager->isModified());

              f.engine->clear();
              f.manager->saveEditBufferToLibrary();

              EXPECT_EQ (libraryNames (f), "Live Set");
              EXPECT_EQ (librarySong (f, "Live Set"), saved);
              EXPECT_EQ ((int) bassPatch (saved)["octave"], 6);
              EXPECT_EQ ((double) saved["tempo"], 133.0);
              EXPECT_EQ (f.buffer()["name"].toString(), "Live Set");
              EXPECT_TRUE (f.engine->lines().empty());
              EXPECT_FALSE (f.manager->isModified());
          } },
        { "a name that differs only in case adds a song", [] (EditBufferRig& f)
          {
              auto other = f.addLibraryCopy ("groove");
              other.setProperty ("tempo", 90.0, nullptr);
              const auto otherBefore = other.createCopy();
              nameOnDevice (f, "Groove");

              f.manager->saveEditBufferToLibrary();

              EXPECT_EQ (libraryNames (f), "groove|Groove");
              EXPECT_TRUE (other.isEquivalentTo (otherBefore));
              EXPECT_EQ (f.device()["songName"].toString(), "Groove");
          } },
        { "a device name that cannot be a file name is cleaned", [] (EditBufferRig& f)
          {
              nameOnDevice (f, "AC/DC");
              f.manager->saveEditBufferToLibrary();

              EXPECT_EQ (libraryNames (f), "AC_DC");
              EXPECT_EQ (f.buffer()["name"].toString(), "AC_DC");
              EXPECT_EQ (f.device()["songName"].toString(), "AC_DC");
          } },
        { "a device name longer than the library keeps is cut once, and the device takes the cut", [] (EditBufferRig& f)
          {
              // 63 characters; the 62 the library keeps end in a blank.
              nameOnDevice (f, "Harbour Lights at Midnight, Live at the Docks, Extended Remix 2");
              EXPECT_TRUE (f.manager->isModified());
              f.manager->saveEditBufferToLibrary();

              const juce::String kept ("Harbour Lights at Midnight, Live at the Docks, Extended Remix");
              EXPECT_EQ (libraryNames (f), kept);
              EXPECT_EQ (f.buffer()["name"].toString(), kept);
              EXPECT_EQ (f.device()["songName"].toString(), kept);
              EXPECT_FALSE (f.manager->isModified());

              f.manager->saveEditBufferToLibrary();
              EXPECT_EQ (libraryNames (f), kept) << "saved again in place";
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditBufferRig f;
        f.start();
        c.run (f);
    }
}

TEST_F (EditBufferFixture, LoadingMetaDataSendsTheChangedValuesToTheDevice)
{
    start();

    auto song = addLibraryCopy ("Ballad");
    song.setProperty ("tempo", 72.0, nullptr);
    song.setProperty ("artist", "The Band", nullptr);
    auto tuning = song.getChildWithName (TuningEntry::TuningId);
    tuning.setProperty ("key", "D", nullptr);
    tuning.setProperty ("name", "Natural Minor", nullptr);
    SongEntry::getModeChildVT (song, "Lead").setProperty ("quantizationMode", 2, nullptr);
    SongEntry::getModeChildVT (song, "Lead").getChildWithName ("SoundPreset").setProperty ("name", "Brass", nullptr);

    // The buffer takes the name first, as a device song of that name would.
    buffer().setProperty ("name", "Ballad", nullptr);
    engine->clear();
    manager->loadMetaDataFromLibrary();

    EXPECT_EQ ((double) buffer()["tempo"], 72.0);
    EXPECT_EQ (buffer()["artist"].toString(), "The Band");
    EXPECT_EQ (bufferMode ("Lead").getChildWithName ("SoundPreset")["name"].toString(), "Brass");
    EXPECT_EQ ((double) device()["tempo"], 72.0);
    EXPECT_EQ ((int) device()["rootNote"], 2);
    EXPECT_EQ ((int) device()["scale"], 1);
    EXPECT_EQ ((int) deviceChild ("ModeSettings", "mode", "Lead")["quantize"], 2);

    // Nothing of the library's reaches the device twice.
    for (auto* property : { "Mivu.tempo", "Mivu.rootNote", "Mivu.scale", "ModeSettings.quantize" })
        EXPECT_EQ (count (property), 1) << property;

    // A name in no library song loads nothing.
    buffer().setProperty ("name", "Elsewhere", nullptr);
    engine->clear();
    manager->loadMetaDataFromLibrary();
    EXPECT_EQ ((double) buffer()["tempo"], 72.0);
    EXPECT_TRUE (engine->lines().empty());
}

TEST (EditBufferSave, SavedSongsBecomeFilesOfTheSongsFolder)
{
    const auto data = mivutest::makeUniqueTempFolder ("mivu-edit-buffer-save");
    ASSERT_TRUE (data.isDirectory());
    const auto folder = data.getChildFile (SongManager::SongsFolderName);
    ASSERT_TRUE (folder.createDirectory().wasOk());

    auto factory = songtrees::newSong();
    factory.setProperty ("name", "Groove", nullptr);
    factory.setProperty ("readOnly", true, nullptr);
    SongEntry::updateStructure (factory);
    const auto factoryFile = folder.getChildFile ("Groove.song");
    ASSERT_TRUE (factoryFile.replaceWithText (songtrees::fileText (factory)));
    const auto factoryText = factoryFile.loadFileAsString();

    auto songFiles = [&folder]
    {
        juce::StringArray names;
        for (const auto& found : juce::RangedDirectoryIterator (folder, false, "*.song", juce::File::findFiles))
            names.add (found.getFile().getFileName());
        names.sort (false);
        return names.joinIntoString ("|");
    };

    auto readSong = [&folder] (const juce::String& fileName)
    {
        if (auto xml = juce::XmlDocument::parse (folder.getChildFile (fileName)))
            return juce::ValueTree::fromXml (*xml);
        return juce::ValueTree();
    };

    {
        EditBufferRig f;
        SongManager songs;
        songs.init (f.trees.persistentRoot, f.trees.runtimeRoot, folder.getFullPathName());
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return librarySong (f, "Groove").isValid(); }, 10000));
        f.start();

        for (auto* deviceName : { "Groove", "", "", "AC/DC" })
        {
            nameOnDevice (f, deviceName);
            f.manager->saveEditBufferToLibrary();
        }

        EXPECT_EQ (f.device()["songName"].toString(), "AC_DC");
        bassPatch (f.buffer()).setProperty ("octave", 6, nullptr);
        f.manager->saveEditBufferToLibrary();

        const juce::String expected { "AC_DC.song|Groove (1).song|Groove.song|New Song (1).song|New Song.song" };
        EXPECT_TRUE (mivutest::pumpUntil ([&]
        {
            return songFiles() == expected && (int) bassPatch (readSong ("AC_DC.song"))["octave"] == 6;
        }, 10000)) << songFiles();
    }

    EXPECT_EQ (readSong ("Groove (1).song")["name"].toString(), "Groove (1)");
    EXPECT_FALSE (SongEntry::isReadOnly (readSong ("Groove (1).song")));
    EXPECT_EQ (factoryFile.loadFileAsString(), factoryText);
    data.deleteRecursively();
}
