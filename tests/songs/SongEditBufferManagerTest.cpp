#include "tests/songs/EditBufferFixture.h"
#include "tests/songs/SongTrees.h"

#include "content/BezierCurvesEntry.h"
#include "content/ModifierList.h"
#include "content/SeekerList.h"
#include "device/MivuLoopData.h"
#include "songs/SongEditBufferInterface.h"
#include "tests/support/PumpUntil.h"

#include <cmath>
#include <limits>

namespace
{
    // Base64 of `count` bytes of `byte`: curve data of a valid length.
    juce::String blob (int byte, int count)
    {
        juce::MemoryBlock block ((size_t) count);
        block.fillWith ((juce::uint8) byte);
        return block.toBase64Encoding();
    }

    juce::StringArray listData (const juce::ValueTree& list, const juce::Identifier& property)
    {
        juce::StringArray data;
        for (const auto& entry : list)
            data.add (entry[property].toString());
        return data;
    }
}

TEST_F (EditBufferFixture, InitReusesTheSongAlreadyUnderTheRuntimeRoot)
{
    auto existing = songtrees::newSong();
    trees.runtimeRoot.appendChild (existing, nullptr);
    const int children = trees.runtimeRoot.getNumChildren();

    start();

    EXPECT_EQ (buffer(), existing);
    EXPECT_EQ (trees.runtimeRoot.getNumChildren(), children);
}

TEST_F (EditBufferFixture, InitAppendsANewSongWhenThereIsNone)
{
    ASSERT_FALSE (buffer().isValid());
    start();

    ASSERT_TRUE (buffer().isValid());
    EXPECT_EQ (trees.runtimeRoot.indexOf (buffer()), trees.runtimeRoot.getNumChildren() - 1);
    EXPECT_FALSE (SongEditBufferManager::getEditBufferVT (trees.device()).isValid());
}

TEST (EditBufferComparison, IsModifiedComparesWithTheFirstLibrarySongOfItsName)
{
    struct Case
    {
        const char* what;
        std::function<void (EditBufferRig&)> prepare;
        bool modified;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();

    const Case cases[] = {
        { "no library song of its name", [] (EditBufferRig& f) { f.addLibraryCopy ("Another"); }, true },
        { "an identical library song", [] (EditBufferRig& f) { f.addLibraryCopy ({}); }, false },
        { "the same name in another case", [] (EditBufferRig& f)
          {
              f.buffer().setProperty (SongEntry::NamePropertyId, "Groove", nullptr);
              f.addLibraryCopy ("groove");
          }, true },
        { "two of its name, the first identical", [] (EditBufferRig& f)
          {
              f.addLibraryCopy ({});
              f.addLibraryCopy ({}).setProperty (SongEntry::TempoPropertyId, 90.0, nullptr);
          }, false },
        { "two of its name, the first different", [] (EditBufferRig& f)
          {
              f.addLibraryCopy ({}).setProperty (SongEntry::TempoPropertyId, 90.0, nullptr);
              f.addLibraryCopy ({});
          }, true },
        { "120.0 and 120.000000001 are one float", [] (EditBufferRig& f)
          {
              f.buffer().setProperty (SongEntry::TempoPropertyId, 120.0, nullptr);
              f.addLibraryCopy ({}).setProperty (SongEntry::TempoPropertyId, 120.000000001, nullptr);
          }, false },
        { "a tempo that is not a number", [nan] (EditBufferRig& f)
          {
              f.buffer().setProperty (SongEntry::TempoPropertyId, nan, nullptr);
              f.addLibraryCopy ({});
          }, true },
        { "a part's patch differs", [] (EditBufferRig& f)
          {
              auto copy = f.addLibraryCopy ({});
              SongEntry::getSoundPresetChild (SongEntry::getModeChildVT (copy, "Lead")).setProperty ("octave", 3, nullptr);
          }, true },
        { "a library child of another type", [] (EditBufferRig& f)
          {
              juce::ValueTree other ("PresetEntry");
              other.setProperty ("name", "", nullptr);
              f.library.getValueTree().appendChild (other, nullptr);
              f.addLibraryCopy ({});
          }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditBufferRig f;
        f.start();
        c.prepare (f);
        EXPECT_EQ (f.manager->isModified(), c.modified);
    }
}

//==============================================================================
TEST (EditBufferComparison, EveryChangeOfTheLibraryCountsAtTheNextComparison)
{
    EditBufferRig f;
    f.start();
    auto identical = f.addLibraryCopy ({});
    EXPECT_FALSE (f.manager->isModified());

    // Another song of its name comes first: that one is compared.
    auto different = f.buffer().createCopy();
    different.setProperty (SongEntry::NamePropertyId, juce::String(), nullptr);
    different.setProperty (SongEntry::TempoPropertyId, 90.0, nullptr);
    f.library.getValueTree().addChild (different, 0, nullptr);
    EXPECT_TRUE (f.manager->isModified());

    different.setProperty (SongEntry::NamePropertyId, "Elsewhere", nullptr);
    EXPECT_FALSE (f.manager->isModified());

    different.setProperty (SongEntry::NamePropertyId, juce::String(), nullptr);
    EXPECT_TRUE (f.manager->isModified());

    f.library.getValueTree().moveChild (0, 1, nullptr);
    EXPECT_FALSE (f.manager->isModified());

    f.library.getValueTree().removeChild (identical, nullptr);
    EXPECT_TRUE (f.manager->isModified());
}

TEST (EditBufferStartUpCopy, TakesTheDeviceSongInTheBuffersForm)
{
    struct Case
    {
        const char* what;
        std::function<void (EditBufferRig&)> prepare;
        std::function<void (EditBufferRig&)> check;
    };

    const auto first = blob (7, 256);
    const auto second = blob (9, 256);

    const Case cases[] = {
        { "song properties", [] (EditBufferRig& f)
          {
              f.device().setProperty ("songName", "Night Drive", nullptr);
              f.device().setProperty ("tempo", 120.0000001, nullptr);
              f.device().setProperty ("rootNote", 3, nullptr);
              f.device().setProperty ("scale", 1, nullptr);
          },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.buffer()["name"].toString(), "Night Drive");
              EXPECT_EQ ((double) f.buffer()["tempo"], 120.0);
              EXPECT_EQ (f.bufferTuning()["key"].toString(), "Eb");
              EXPECT_EQ (f.bufferTuning()["name"].toString(), "Natural Minor");
              EXPECT_EQ ((int) f.device()["rootNote"], 3);
              EXPECT_EQ ((int) f.device()["scale"], 1);
          } },
        { "duplicate curves of a mode: the first wins", [first, second] (EditBufferRig& f)
          {
              auto original = f.deviceChild ("BezierCurves", "bezierCurvesMode", "Bass");
              original.setProperty ("bezierCurvesData", second, nullptr);
              juce::ValueTree earlier ("BezierCurves");
              earlier.setProperty ("bezierCurvesMode", "Bass", nullptr);
              earlier.setProperty ("bezierCurvesData", first, nullptr);
              f.device().addChild (earlier, f.device().indexOf (original), nullptr);
          },
          [first] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferModeChild ("Bass", BezierCurvesEntry::BezierCurvesId)["bezierCurvesData"].toString(), first);
          } },
        { "no modifiers child: the list is emptied", [] (EditBufferRig& f)
          {
              f.trees.runtimeRoot.appendChild (songtrees::fullSong(), nullptr);
              f.device().removeChild (f.deviceChild ("Modifiers", "modifierMode", "Drums"), nullptr);
              MivuProperties device;
              device.wrap (f.device());
              device.setModifiers (MivuMode::bass, { "b1", "b2" });
              device.setSeekers (MivuMode::lead, { "s1" });
          },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferModeChild ("Drums", ModifierList::ModifierListId).getNumChildren(), 0);
              EXPECT_EQ (listData (f.bufferModeChild ("Bass", ModifierList::ModifierListId), "modifierData"),
                         juce::StringArray ({ "b1", "b2" }));
              EXPECT_EQ (listData (f.bufferModeChild ("Lead", SeekerList::SeekerListId), "seekerData"),
                         juce::StringArray ({ "s1" }));
              EXPECT_EQ (f.bufferModeChild ("Chords", SeekerList::SeekerListId).getNumChildren(), 0);
          } },
        { "root note 60: no key, and the device's root note becomes 0", [] (EditBufferRig& f)
          {
              f.device().setProperty ("rootNote", 60, nullptr);
          },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["key"].toString(), "");
              EXPECT_EQ ((int) f.device()["rootNote"], 0);
          } },
        { "scale 2: Major, and the device's scale becomes 0", [] (EditBufferRig& f)
          {
              auto song = songtrees::newSong();
              song.getChildWithName (TuningEntry::TuningId).setProperty ("name", "Natural Minor", nullptr);
              f.trees.runtimeRoot.appendChild (song, nullptr);
              f.device().setProperty ("scale", 2, nullptr);
          },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferTuning()["name"].toString(), "Major");
              EXPECT_EQ ((int) f.device()["scale"], 0);
          } },
        { "bytes, bars and checksums in the device's form", [] (EditBufferRig& f)
          {
              MivuProperties device;
              device.wrap (f.device());
              device.kitPatch.drumPatches[2].getValueTree().setProperty ("note", 300, nullptr);
              device.synthPatch3.getValueTree().setProperty ("octave", 300, nullptr);
              auto loop = device.loopData2.getValueTree();
              loop.setProperty ("nBars", 70000, nullptr);
              loop.setProperty ("eventDataCrc", "00A1F", nullptr);
              loop.setProperty ("writeIndex", -5, nullptr);
              loop.setProperty ("eventData", "AAEC", nullptr);
          },
          [] (EditBufferRig& f)
          {
              MivuKitPatch kit;
              kit.wrap (SongEntry::getSoundPresetChild (f.bufferMode ("Drums")));
              EXPECT_EQ ((int) kit.drumPatches[2].getValueTree()["note"], 44);
              EXPECT_EQ ((int) SongEntry::getSoundPresetChild (f.bufferMode ("Lead"))["octave"], 44);
              const auto loop = f.bufferModeChild ("Chords", MivuLoopData::LoopDataId);
              EXPECT_EQ ((int) loop["nBars"], 4464);
              EXPECT_EQ (loop["eventDataCrc"].toString(), "a1f");
              EXPECT_EQ ((int) loop["writeIndex"], -5);
              EXPECT_EQ (loop["eventData"].toString(), "AAEC");
          } },
        { "preset names and tunings, without a synth reload", [] (EditBufferRig& f)
          {
              MivuProperties device;
              device.wrap (f.device());
              device.setPresetName (MivuMode::chords, "Glass Pad");
              device.setTuning (MivuMode::lead, "60, 62, 64, 65, 67, 69, 71, 72");
              f.device().setProperty ("triggerReloadSynthPart", false, nullptr);
          },
          [] (EditBufferRig& f)
          {
              EXPECT_EQ (f.bufferMode ("Chords").getChildWithName ("SoundPreset")["name"].toString(), "Glass Pad");
              EXPECT_EQ (f.bufferModeChild ("Lead", TuningEntry::TuningId)["tuning"].toString(), "60, 62, 64, 65, 67, 69, 71, 72");
              EXPECT_FALSE ((bool) f.device()["triggerReloadSynthPart"]);
          } },
        { "a buffer without a song tuning sends no key or scale", [] (EditBufferRig& f)
          {
              auto song = songtrees::newSong();
              song.removeChild (song.getChildWithName (TuningEntry::TuningId), nullptr);
              f.trees.runtimeRoot.appendChild (song, nullptr);
              f.device().setProperty ("scale", 2, nullptr);
          },
          [] (EditBufferRig& f)
          {
              EXPECT_FALSE (f.bufferTuning().isValid());
              EXPECT_EQ ((int) f.device()["rootNote"], 60);
              EXPECT_EQ ((int) f.device()["scale"], 2);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditBufferRig f;
        c.prepare (f);
        f.start();
        c.check (f);
    }
}

//==============================================================================
TEST_F (EditBufferFixture, BufferKeysAndScalesReachTheDevice)
{
    start();

    TuningEntry songTuning;
    songTuning.wrap (bufferTuning());

    struct KeyCase
    {
        const char* key;
        int rootNote;
    };

    // "E" first, so that every key under test is a change. The first root
    // note written is the key's index; an unknown key's tuning then settles
    // on a note of its own, which follows as a second write.
    for (const auto& c : { KeyCase { "C#", 1 }, KeyCase { "Db", 1 }, KeyCase { "c", -1 }, KeyCase { "", 0 },
                           KeyCase { "B", 11 } })
    {
        SCOPED_TRACE (c.key);
        songTuning.setKey ("E");
        ASSERT_EQ ((int) device()["rootNote"], 4);
        engine->clear();
        songTuning.setKey (c.key);
        const auto writes = engine->only ({ "Mivu.rootNote" });
        ASSERT_FALSE (writes.empty());
        EXPECT_EQ (writes.front(), "Mivu.rootNote=" + std::to_string (c.rootNote));
    }

    struct ScaleCase
    {
        const char* name;
        int scale;
    };

    for (const auto& c : { ScaleCase { "Minor Pentatonic", 1 }, ScaleCase { "Major Pentatonic", 0 },
                           ScaleCase { "Natural Minor", 1 }, ScaleCase { "Major", 0 } })
    {
        SCOPED_TRACE (c.name);
        songTuning.setName (c.name);
        EXPECT_EQ ((int) device()["scale"], c.scale);
    }
}

TEST_F (EditBufferFixture, BufferEditsReachTheDeviceOnce)
{
    start();

    SongEntry song;
    song.wrap (buffer());

    song.setValue<float> (96.0f, SongEntry::TempoPropertyId, true);
    EXPECT_EQ ((double) device()["tempo"], 96.0);

    song.setName ("Edited");
    EXPECT_EQ (device()["songName"].toString(), "Edited");

    engine->clear();
    song.setModeQuantizeType ("Chords", MivuQuantize::groove);
    EXPECT_EQ ((int) deviceChild ("ModeSettings", "mode", "Chords")["quantize"], 2);
    EXPECT_EQ ((int) bufferMode ("Chords")["quantizationMode"], 2);
    EXPECT_EQ (engine->lines().size(), 1u);

    // An unknown stored quantisation goes out as off.
    bufferMode ("Bass").setProperty ("quantizationMode", 7, nullptr);
    EXPECT_EQ ((int) deviceChild ("ModeSettings", "mode", "Bass")["quantize"], 0);

    const juce::String tuning { "50, 52, 54, 55, 57, 59, 61, 62" };
    TuningEntry lead;
    lead.wrap (bufferModeChild ("Lead", TuningEntry::TuningId));

    engine->clear();
    lead.setMidiNotes (tuning, true);
    lead.setMidiNotes (tuning, true);
    EXPECT_EQ (deviceChild ("modeTuning", "mode", "Lead")["tuning"].toString(), tuning);
    EXPECT_EQ (count ("Mivu.triggerReloadSynthPart"), 1);
    EXPECT_EQ (count ("modeTuning.tuning"), 1);
}

//==============================================================================
TEST_F (EditBufferFixture, ModifiedFlagIsPublishedEverySecondAndOnlyOnChange)
{
    auto flag = [this] { return (bool) trees.songEditBufferInterface()["editBufferModified"]; };
    mivutest::TreeChangeRecorder published (trees.songEditBufferInterface());

    start();
    EXPECT_TRUE (flag()) << "published by init, before the first tick";
    published.clear();

    // Ticks with an unchanged result tell nobody.
    mivutest::pumpFor (1500);
    EXPECT_TRUE (published.lines().empty());

    addLibraryCopy ({});
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! flag(); }, 10000));
    mivutest::pumpFor (1500);
    EXPECT_EQ (published.lines(), (std::vector<std::string> { "SongEditBufferInterface.editBufferModified=0" }));

    device().setProperty ("tempo", 99.0, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return flag(); }, 10000));
    EXPECT_EQ (published.lines().size(), 2u);
}

TEST_F (EditBufferFixture, InterfaceTriggersSaveAndLoadTheBuffer)
{
    start();
    auto toggle = [this] (const juce::Identifier& trigger)
    {
        auto tree = trees.songEditBufferInterface();
        tree.setProperty (trigger, ! (bool) tree[trigger], nullptr);
    };

    toggle (SongEditBufferInterface::SaveEditBufferToLibraryPropertyId);
    ASSERT_EQ (library.getValueTree().getNumChildren(), 1);
    auto saved = library.getValueTree().getChild (0);
    EXPECT_EQ (saved["name"].toString(), "New Song");
    EXPECT_EQ (device()["songName"].toString(), "New Song");

    saved.setProperty ("tempo", 101.0, nullptr);
    toggle (SongEditBufferInterface::LoadMetaDataFromLibraryPropertyId);
    EXPECT_EQ ((double) buffer()["tempo"], 101.0);
    EXPECT_EQ ((double) device()["tempo"], 101.0);
}
