#include "device/MivuProperties.h"
#include "tests/device/CallbackRecorder.h"

#include <gtest/gtest.h>

namespace
{
    struct DeviceTreeOperations : ::testing::Test
    {
        DeviceTreeOperations()
        {
            engine.init (runtimeRoot, true);
            mivu = engine.getValueTree();
            recordEveryCallback (engine, engineLog);
            engine.startListening();

            screen.wrap (mivu);
            recordEveryCallback (screen, screenLog);
            screen.startListening();
        }

        void clearLogs()
        {
            engineLog.clear();
            screenLog.clear();
        }

        juce::ValueTree runtimeRoot { "Runtime" };
        MivuProperties engine, screen;
        juce::ValueTree mivu;
        std::vector<std::string> engineLog, screenLog;
    };

    using Log = std::vector<std::string>;
}

TEST_F (DeviceTreeOperations, PresetChecksumListTextForm)
{
    engine.setPresetCrcs ({ 0, 4294967295u, 17 });
    EXPECT_EQ (mivu.getProperty ("presetCrcs").toString(), "0,4294967295,17");
    EXPECT_EQ (engine.getPresetCrcs(), (std::vector<juce::uint32> { 0, 4294967295u, 17 }));

    engine.setPresetCrcs ({});
    EXPECT_EQ (mivu.getProperty ("presetCrcs").toString(), "");

    const std::pair<const char*, std::vector<juce::uint32>> texts[] = {
        { "", {} }, { "1,,2", { 1, 0, 2 } }, { "1,", { 1, 0 } }, { " 7,x9", { 7, 0 } },
        { "-1", { 4294967295u } }, { "4294967296", { 0 } }, { "+5,12abc", { 5, 12 } }, { "0,0,0,0", { 0, 0, 0, 0 } },
    };
    for (const auto& [text, expected] : texts)
    {
        mivu.setProperty ("presetCrcs", text, nullptr);
        EXPECT_EQ (engine.getPresetCrcs(), expected) << "'" << text << "'";
    }
}

TEST_F (DeviceTreeOperations, RootTextSettersTellOthersOnlyOfChanges)
{
    engine.setFirmwareVersion ("2.0.1");
    engine.setHardwareSerialNumber ("MV0000001");
    engine.setSongName ("Tune");
    engine.setPresetCrcs ({ 1, 2, 3, 4 });
    EXPECT_TRUE (engineLog.empty());
    EXPECT_EQ (screenLog, (Log { "onFirmwareVersionChange(2.0.1)", "onHardwareSerialNumberChange(MV0000001)",
                                 "onSongNameChange(Tune)", "onPresetCrcsChange([1,2,3,4])" }));

    clearLogs();
    engine.setFirmwareVersion ("2.0.1");
    engine.setPresetCrcs ({ 1, 2, 3, 4 });
    EXPECT_TRUE (screenLog.empty());
    EXPECT_TRUE (engineLog.empty());
}

TEST_F (DeviceTreeOperations, ProgressMessagesAreAnnouncedEvenWhenUnchanged)
{
    screen.setProgressMessage ("Loading preset");
    EXPECT_EQ (engineLog, Log { "onProgressMessageChange(Loading preset)" });
    EXPECT_TRUE (screenLog.empty());

    clearLogs();
    screen.setProgressMessage ("Loading preset");
    EXPECT_EQ (engineLog, Log { "onProgressMessageChange(Loading preset)" });
    EXPECT_EQ (screenLog, Log { "onProgressMessageChange(Loading preset)" });
    EXPECT_TRUE (screen.getOnlyNotifyOnChange());

    // Each queueing is one marker for the engine.
    clearLogs();
    screen.queueProgressMessage ("Done", false);
    screen.queueProgressMessage ("Done", false);
    EXPECT_EQ (engineLog, (Log (2, "onQueueProgressMessage(Done)")));
    EXPECT_EQ (screenLog, (Log { "onQueueProgressMessage(Done)" }));

    clearLogs();
    screen.queueProgressMessage ("Next", true);
    EXPECT_EQ (screenLog, (Log { "onQueueProgressMessage(Next)" }));
}

TEST_F (DeviceTreeOperations, PerModeTextSettersFindTheirChildByModeName)
{
    screen.setTuning (MivuMode::chords, "3,4,5");
    screen.setPresetName (MivuMode::lead, "Bright");
    screen.setBezierCurves (MivuMode::drums, "curves");
    screen.setGestureCurveAssignments (MivuMode::bass, "gestures");
    screen.setEventCurveAssignments (MivuMode::lead, "events");
    EXPECT_TRUE (screenLog.empty());
    EXPECT_EQ (engineLog, (Log { "onTuningChange(2|3,4,5)", "onPresetNameChange(3|Bright)", "onBezierCurvesChange(0|curves)",
                                 "onGestureCurveAssignmentsChange(1|gestures)", "onEventCurveAssignmentsChange(3|events)" }));
    EXPECT_EQ (engine.getPresetName (MivuMode::lead), "Bright");
    EXPECT_EQ (engine.getPresetName (MivuMode::bass), "");

    // Mixer and no mode have no children: nothing changes anywhere.
    const auto before = mivu.createCopy();
    clearLogs();
    for (auto mode : { MivuMode::mixer, MivuMode::noMode })
    {
        screen.setTuning (mode, "1");
        screen.setPresetName (mode, "x");
        screen.setBezierCurves (mode, "x");
        screen.setGestureCurveAssignments (mode, "x");
        screen.setEventCurveAssignments (mode, "x");
        screen.setQuantize (mode, MivuQuantize::ML_QUANTIZER_MODE_GRID);
        screen.setVolume (mode, 9);
        screen.setModifiers (mode, { "m" });
        screen.setSeekers (mode, { "s" });
        EXPECT_TRUE (screen.getRawModifierList (mode).empty());
        EXPECT_EQ (screen.getPresetName (mode), "");
        EXPECT_FALSE (getLoopData (mode, mivu).isValid());
    }
    EXPECT_TRUE (mivu.isEquivalentTo (before));
    EXPECT_TRUE (engineLog.empty());
}

TEST_F (DeviceTreeOperations, TheFirstOfTwoChildrenForAModeIsUsed)
{
    juce::ValueTree second ("modePresetName");
    second.setProperty ("mode", "Bass", nullptr);
    second.setProperty ("name", "second", nullptr);
    mivu.appendChild (second, nullptr);

    screen.setPresetName (MivuMode::bass, "first");
    EXPECT_EQ (second.getProperty ("name").toString(), "second");
    EXPECT_EQ (screen.getPresetName (MivuMode::bass), "first");
}

TEST_F (DeviceTreeOperations, QuantizeAndVolumeReachEveryoneOnlyWhenChanged)
{
    screen.setQuantize (MivuMode::bass, MivuQuantize::ML_QUANTIZER_MODE_OFF); // already 0
    EXPECT_TRUE (engineLog.empty() && screenLog.empty());

    screen.setQuantize (MivuMode::bass, MivuQuantize::ML_QUANTIZER_MODE_GROOVE);
    screen.setVolume (MivuMode::lead, 180);
    EXPECT_EQ (screenLog, (Log { "onQuantizeChange(1|2)", "onVolumeChange(3|180)" }));
    EXPECT_EQ (engineLog, screenLog);

    clearLogs();
    screen.setOnlyNotifyOnChange (false);
    screen.setVolume (MivuMode::lead, 180);
    screen.setQuantize (MivuMode::bass, MivuQuantize::ML_QUANTIZER_MODE_GROOVE);
    EXPECT_TRUE (engineLog.empty() && screenLog.empty()) << "written straight on the child, without the wrapper's rules";
}

TEST_F (DeviceTreeOperations, ModifierAndSeekerListsAreReplacedThenAnnounced)
{
    screen.setModifiers (MivuMode::chords, { "a", "b", "c" });
    EXPECT_EQ (screen.getRawModifierList (MivuMode::chords), (std::vector<juce::String> { "a", "b", "c" }));
    EXPECT_EQ (engineLog, Log { "onSendChordsModifiers([a,b,c])" });
    EXPECT_TRUE (screenLog.empty());

    clearLogs();
    screen.setModifiers (MivuMode::chords, {});
    EXPECT_TRUE (screen.getRawModifierList (MivuMode::chords).empty());
    EXPECT_EQ (engineLog, Log { "onSendChordsModifiers([])" });

    screen.setSeekers (MivuMode::drums, { "x", "y" });
    screen.setSeekers (MivuMode::drums, { "z" });
    EXPECT_EQ (screen.getRawSeekerList (MivuMode::drums), std::vector<juce::String> { "z" });

    auto seekers = mivu.getChild (mivu.indexOf (mivu.getChildWithProperty ("seekerMode", "Drums")));
    ASSERT_EQ (seekers.getNumChildren(), 1);
    EXPECT_TRUE (seekers.getChild (0).hasType ("Seeker"));
    seekers.appendChild (juce::ValueTree ("Seeker"), nullptr);
    EXPECT_EQ (screen.getRawSeekerList (MivuMode::drums), (std::vector<juce::String> { "z", "" }));
}

TEST_F (DeviceTreeOperations, LoopDataByModeName)
{
    const auto bass = getLoopData (MivuMode::bass, mivu);
    EXPECT_EQ (bass, engine.loopData1.getValueTree());
    EXPECT_EQ (bass.getProperty ("mode").toString(), "Bass");

    mivu.removeChild (bass, nullptr);
    EXPECT_FALSE (getLoopData (MivuMode::bass, mivu).isValid());
    EXPECT_FALSE (getLoopData (MivuMode::bass, {}).isValid());
}
