#include "content/ModifierEntry.h"
#include "content/TuningEntry.h"
#include "device/MivuLoopData.h"
#include "device/MivuProperties.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TreeChangeRecorder.h"

#include <gtest/gtest.h>

namespace
{
    const std::set<juce::String> patchTypes { "KitPatch", "SynthPatch", "MixerPatch" };

    struct UploadFixture : ::testing::Test
    {
        UploadFixture()
        {
            device.init (runtimeRoot, true);
            song.init ({}, true);
            song.setName ("Upload Me");
        }

        juce::ValueTree deviceTree() { return device.getValueTree(); }

        juce::ValueTree modeSettings (const juce::String& mode)
        {
            for (const auto& child : deviceTree())
                if (child.hasType ("ModeSettings") && child["mode"].toString() == mode)
                    return child;
            return {};
        }

        juce::ValueTree runtimeRoot { "Runtime" };
        MivuProperties device;
        SongEntry song;
    };
}

TEST_F (UploadFixture, LockSongValuesThenEachModeInOrderThenUnlockAndMarker)
{
    song.getValueTree().setProperty ("tempo", 93.5, nullptr);
    mivutest::TreeChangeRecorder recorder (deviceTree(), patchTypes);
    SongLibrary::pushSongToMivu (song.getValueTree(), runtimeRoot);

    // The root-level writes and the patch copies, in the order heard.
    const auto lines = recorder.only ({ "Mivu.", "fold:" });
    std::vector<std::string> names;
    for (const auto& line : lines)
        if (line.rfind ("Mivu.presetCrcs", 0) != 0 && line.rfind ("Mivu.updateCommand", 0) != 0)
            names.push_back (line.substr (0, line.find ('=')));

    std::vector<std::string> expected { "Mivu.deviceUiLock", "Mivu.eraseSong", "Mivu.songName", "Mivu.tempo", "Mivu.rootNote" };
    for (const std::string mode : { "Drums", "Bass", "Chords", "Lead" })
    {
        const auto lowerMode = juce::String (mode).toLowerCase().toStdString();
        for (const auto& line : { std::string ("Mivu.queueProgressMessage"),
                                  std::string (mode == "Drums" ? "fold:KitPatch" : "fold:SynthPatch"),
                                  std::string ("Mivu.triggerIncModifierVersion"), "Mivu." + lowerMode + "ModifiersChanged",
                                  "Mivu." + lowerMode + "SeekersChanged", std::string ("Mivu.triggerIncSeekerVersion"),
                                  "Mivu." + lowerMode + "LoopsChanged" })
            expected.push_back (line);
    }
    for (const auto* line : { "Mivu.requestLooperCrcs", "Mivu.triggerReloadSynthPart", "Mivu.deviceUiLock", "Mivu.queueLoadSongComplete" })
        expected.push_back (line);
    EXPECT_EQ (names, expected);

    // Each progress text comes before its mode's patch.
    EXPECT_EQ (recorder.only ({ "Mivu.queueProgressMessage" }),
               (std::vector<std::string> { "Mivu.queueProgressMessage=Uploading Drums", "Mivu.queueProgressMessage=Uploading Bass",
                                           "Mivu.queueProgressMessage=Uploading Chords", "Mivu.queueProgressMessage=Uploading Lead" }));
    EXPECT_EQ (recorder.only ({ "Mivu.deviceUiLock" }), (std::vector<std::string> { "Mivu.deviceUiLock=1", "Mivu.deviceUiLock=0" }));
    EXPECT_EQ (deviceTree()["songName"].toString(), "Upload Me");
    EXPECT_FLOAT_EQ ((float) deviceTree()["tempo"], 93.5f);
    EXPECT_EQ ((int) deviceTree()["rootNote"], 0);
}

TEST_F (UploadFixture, ALockThatIsAlreadySetIsStillAnnounced)
{
    deviceTree().setProperty ("deviceUiLock", true, nullptr);
    deviceTree().setProperty ("tempo", 120.0, nullptr);
    mivutest::TreeChangeRecorder recorder (deviceTree(), patchTypes);
    SongLibrary::pushSongToMivu (song.getValueTree(), deviceTree());
    ASSERT_FALSE (recorder.lines().empty());
    EXPECT_EQ (recorder.lines().front(), "Mivu.deviceUiLock=1");
    EXPECT_EQ (recorder.lines().back(), "Mivu.queueLoadSongComplete=1");
}

TEST_F (UploadFixture, VolumesAndQuantisationAsTheDeviceTakesThem)
{
    // A song made in memory has no volumes: each part gets 0. A missing part
    // gets 200; a quantisation the device does not know goes out as off.
    auto songTree = song.getValueTree();
    songTree.removeChild (song.getModeChildVT ("Chords"), nullptr);
    song.getModeChildVT ("Lead").setProperty ("volume", 300, nullptr);   // low byte 44
    song.getModeChildVT ("Bass").setProperty ("quantizationMode", 7, nullptr);
    song.getModeChildVT ("Drums").setProperty ("quantizationMode", 2, nullptr);
    modeSettings ("Bass").setProperty ("quantize", 2, nullptr);

    SongLibrary::pushSongToMivu (songTree, runtimeRoot);

    struct Case { const char* mode; int volume; int quantize; };
    const Case cases[] = { { "Drums", 0, 2 }, { "Bass", 0, 0 }, { "Chords", 200, 0 }, { "Lead", 44, 0 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ ((int) modeSettings (c.mode)["volume"], c.volume) << c.mode;
        EXPECT_EQ ((int) modeSettings (c.mode)["quantize"], c.quantize) << c.mode;
    }
}

TEST_F (UploadFixture, LoopsAreCopiedWhereTheDeviceHasThemAndTheirTriggersStillFlip)
{
    // No Chords loop on the device; the Drums loop differs, the Lead loop is equal.
    deviceTree().removeChild (getLoopData (MivuMode::chords, deviceTree()), nullptr);
    song.getLoopData ("Drums").setProperty ("eventData", "AAEC", nullptr);
    song.getLoopData ("Drums").setProperty ("nBars", 4, nullptr);
    song.getLoopData ("Chords").setProperty ("eventData", "CCCC", nullptr);

    mivutest::TreeChangeRecorder recorder (deviceTree(), patchTypes);
    SongLibrary::pushSongToMivu (song.getValueTree(), runtimeRoot);

    EXPECT_EQ (recorder.only ({ "LoopData." }), (std::vector<std::string> { "LoopData.nBars=4", "LoopData.eventData=AAEC" }));
    const auto triggers = recorder.only ({ "Mivu.drumsLoopsChanged", "Mivu.bassLoopsChanged", "Mivu.chordsLoopsChanged", "Mivu.leadLoopsChanged" });
    EXPECT_EQ (triggers, (std::vector<std::string> { "Mivu.drumsLoopsChanged=1", "Mivu.bassLoopsChanged=1", "Mivu.leadLoopsChanged=1" }));
    EXPECT_EQ (getLoopData (MivuMode::drums, deviceTree())["eventData"].toString(), "AAEC");
    EXPECT_EQ (getLoopData (MivuMode::drums, deviceTree())["mode"].toString(), "Drums");
}

TEST_F (UploadFixture, PartsSendTheirOwnTuningsAndActiveModifiers)
{
    auto bassModifiers = song.getModifierList ("Bass");
    for (auto [uuid, data] : { std::pair<const char*, const char*> { "", "A1" }, { "1ec43ffb-15db-4708-b21b-cf2ce372e3fc", "N" }, { "x", "A2" } })
    {
        auto entry = ModifierEntry::create();
        entry.setProperty (ModifierEntry::ModifierUuidPropertyId, uuid, nullptr);
        entry.setProperty (ModifierEntry::ModifierDataPropertyId, data, nullptr);
        bassModifiers.appendChild (entry, nullptr);
    }
    song.setTuning ("Lead", "60, 62, 64, 65, 67, 69, 71, 72");

    SongLibrary::pushSongToMivu (song.getValueTree(), runtimeRoot);

    EXPECT_EQ (device.getRawModifierList (MivuMode::bass), (std::vector<juce::String> { "A1", "A2" }));
    juce::String leadTuning;
    for (const auto& child : deviceTree())
        if (child.hasType ("modeTuning") && child["mode"].toString() == "Lead")
            leadTuning = child["tuning"].toString();
    EXPECT_EQ (leadTuning, song.getTuningEntry ("Lead")["tuning"].toString());
    EXPECT_TRUE (leadTuning.startsWith ("60"));
}

TEST_F (UploadFixture, AnUnknownKeySendsNoRootNoteAndSaysSo)
{
    mivutest::LogCapture log;
    song.getValueTree().getChildWithName ("TuningEntry").setProperty ("key", "H", nullptr);
    deviceTree().setProperty ("scale", 1, nullptr);

    mivutest::TreeChangeRecorder recorder (deviceTree(), patchTypes);
    SongLibrary::pushSongToMivu (song.getValueTree(), runtimeRoot);

    EXPECT_TRUE (recorder.only ({ "Mivu.rootNote" }).empty());
    EXPECT_EQ ((int) deviceTree()["rootNote"], 60);
    EXPECT_EQ (recorder.only ({ "Mivu.scale" }), (std::vector<std::string> { "Mivu.scale=0" }));
    EXPECT_TRUE (log.waitFor ("Song \"Upload Me\" has the unknown key \"H\""));
}

TEST_F (UploadFixture, AnInvalidSongUploadsEmptyValues)
{
    SongLibrary::pushSongToMivu ({}, runtimeRoot);
    EXPECT_EQ (deviceTree()["songName"].toString(), "");
    EXPECT_EQ ((float) deviceTree()["tempo"], 0.0f);
    EXPECT_EQ ((int) deviceTree()["scale"], 1);
    EXPECT_EQ ((int) deviceTree()["rootNote"], 0);   // an empty key reads as C
    EXPECT_EQ ((int) modeSettings ("Bass")["volume"], 200);
}
