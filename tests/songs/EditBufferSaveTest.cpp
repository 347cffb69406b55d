#include "tests/songs/EditBufferFixture.h"

namespace
{
    juce::StringArray libraryNames (const EditBufferRig& f)
    {
        juce::StringArray names;
        for (const auto& song : f.library.getValueTree())
            names.add (song["name"].toString());
        return names;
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

              EXPECT_EQ (libraryNames (f), juce::StringArray ({ "Groove", "Groove (1)" }));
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
              EXPECT_EQ (libraryNames (f), juce::StringArray ({ "New Song" }));
              EXPECT_EQ (f.device()["songName"].toString(), "New Song");

              nameOnDevice (f, "");
              f.manager->saveEditBufferToLibrary();
              EXPECT_EQ (libraryNames (f), juce::StringArray ({ "New Song", "New Song (1)" }));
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

              EXPECT_EQ (libraryNames (f), juce::StringArray ({ "Live Set" }));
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

              EXPECT_EQ (libraryNames (f), juce::StringArray ({ "groove", "Groove" }));
              EXPECT_TRUE (other.isEquivalentTo (otherBefore));
              EXPECT_EQ (f.device()["songName"].toString(), "Groove");
          } },
        { "a device name that cannot be a file name is cleaned", [] (EditBufferRig& f)
          {
              nameOnDevice (f, "AC/DC");
              f.manager->saveEditBufferToLibrary();

              EXPECT_EQ (libraryNames (f), juce::StringArray ({ "AC_DC" }));
              EXPECT_EQ (f.buffer()["name"].toString(), "AC_DC");
              EXPECT_EQ (f.device()["songName"].toString(), "AC_DC");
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
