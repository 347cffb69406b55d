#include "device/MivuProperties.h"
#include "tests/device/CallbackRecorder.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <thread>

namespace
{
    // The engine's tree, a writer without callbacks and a listener that
    // records every callback, as two components would hold them.
    struct DeviceTreeDispatch : ::testing::Test
    {
        DeviceTreeDispatch()
        {
            owner.init (runtimeRoot, true);
            mivu = owner.getValueTree();
            writer.wrap (mivu);
            listener.wrap (mivu);
            recordEveryCallback (listener, log);
            listener.startListening();
        }

        juce::ValueTree child (const char* type, const char* modeProperty, const char* mode) const
        {
            for (const auto& c : mivu)
                if (c.hasType (type) && c.getProperty (modeProperty).toString() == mode)
                    return c;
            return {};
        }

        // A void value toggles the property; other values are written in
        // their own type.
        void write (juce::ValueTree target, const juce::Identifier& id, const juce::var& value)
        {
            if (value.isVoid())
                writer.toggleValue (id, false);
            else if (value.isBool())
                writer.setOtherValue<bool> ((bool) value, target, id, false);
            else if (value.isInt())
                writer.setOtherValue<int> ((int) value, target, id, false);
            else if (value.isDouble())
                writer.setOtherValue<double> ((double) value, target, id, false);
            else
                writer.setOtherValue<juce::String> (value.toString(), target, id, false);
        }

        juce::ValueTree runtimeRoot { "Runtime" };
        MivuProperties owner, writer, listener;
        juce::ValueTree mivu;
        std::vector<std::string> log;
    };

    struct Row
    {
        const char* childType; // nullptr: the root
        const char* modeProperty;
        const char* mode;
        const char* property;
        juce::var value;
        const char* expected;
    };

    const juce::var toggle;

    const Row rows[] = {
        { nullptr, nullptr, nullptr, "activeMode", 3, "onActiveModeChange(3)" },
        { nullptr, nullptr, nullptr, "ampVolume", 300, "onAmpVolumeChange(44)" },
        { nullptr, nullptr, nullptr, "anyEventsInLooper", true, "onAnyEventsInLooperChange(true)" },
        { nullptr, nullptr, nullptr, "autoPowerDown", 2, "onAutoPowerDownChange(true)" },
        { nullptr, nullptr, nullptr, "batteryChargePercent", 85, "onBatteryChargePercentChange(85)" },
        { "BezierCurves", "bezierCurvesMode", "Chords", "bezierCurvesData", "AAAA", "onBezierCurvesChange(2|AAAA)" },
        { nullptr, nullptr, nullptr, "connectedStatus", 4, "onConnectionStatusChange(4)" },
        { nullptr, nullptr, nullptr, "deviceUiLock", true, "onDeviceUiLockChange(true)" },
        { nullptr, nullptr, nullptr, "dfuMode", toggle, "onDfuMode()" },
        { nullptr, nullptr, nullptr, "eraseActiveLoop", toggle, "onEraseActiveLoop()" },
        { nullptr, nullptr, nullptr, "eraseSong", toggle, "onEraseSong()" },
        { "EventCurveAssignments", "eventCurveAssignmentsMode", "Lead", "eventCurveAssignmentsData", "ev", "onEventCurveAssignmentsChange(3|ev)" },
        { nullptr, nullptr, nullptr, "firmwareVersion", "1.4.2", "onFirmwareVersionChange(1.4.2)" },
        { "GestureCurveAssignments", "gestureCurveAssignmentsMode", "Drums", "gestureCurveAssignmentsData", "ge", "onGestureCurveAssignmentsChange(0|ge)" },
        { nullptr, nullptr, nullptr, "hardwareSerialNumber", "MV1234567", "onHardwareSerialNumberChange(MV1234567)" },
        { nullptr, nullptr, nullptr, "triggerIncModifierVersion", toggle, "onIncModifierVersion()" },
        { nullptr, nullptr, nullptr, "triggerIncSeekerVersion", toggle, "onIncSeekerVersion()" },
        { nullptr, nullptr, nullptr, "triggerLoadPresetComplete", toggle, "onLoadPresetComplete()" },
        { nullptr, nullptr, nullptr, "triggerLoadSongComplete", toggle, "onLoadSongComplete()" },
        { nullptr, nullptr, nullptr, "metronomeMode", 2, "onMetronomeModeChange(2)" },
        { nullptr, nullptr, nullptr, "midiMode", 1, "onMidiModeChange(1)" },
        { nullptr, nullptr, nullptr, "mobileMidiMode", false, "onMobileMidiModeChange(false)" },
        { nullptr, nullptr, nullptr, "vibration", true, "onVibrationChange(true)" },
        { nullptr, nullptr, nullptr, "pitchBendRange", 300, "onPitchBendRangeChange(44)" },
        { nullptr, nullptr, nullptr, "presetCrcs", "1,,4294967295,-1", "onPresetCrcsChange([1,0,4294967295,4294967295])" },
        { "modePresetName", "mode", "Bass", "name", "Fat Bass", "onPresetNameChange(1|Fat Bass)" },
        { nullptr, nullptr, nullptr, "presetPullComplete", toggle, "onPresetPullComplete()" },
        { nullptr, nullptr, nullptr, "queueProgressMessage", "Loading", "onQueueProgressMessage(Loading)" },
        { nullptr, nullptr, nullptr, "progressMessage", "Done", "onProgressMessageChange(Done)" },
        { "ModeSettings", "mode", "Chords", "quantize", 2, "onQuantizeChange(2|2)" },
        { nullptr, nullptr, nullptr, "queueLoadSongComplete", toggle, "onQueueLoadSongComplete()" },
        { nullptr, nullptr, nullptr, "queueLoadPresetComplete", toggle, "onQueueLoadPresetComplete()" },
        { nullptr, nullptr, nullptr, "queuePullPresetComplete", toggle, "onQueuePullPresetComplete()" },
        { nullptr, nullptr, nullptr, "queueSongPullComplete", toggle, "onQueueSongPullComplete()" },
        { nullptr, nullptr, nullptr, "triggerReloadSynthPart", toggle, "onReloadSynthPart()" },
        { nullptr, nullptr, nullptr, "reportCommsError", toggle, "onReportCommsError()" },
        { nullptr, nullptr, nullptr, "reportCriticalCommsError", toggle, "onReportCriticalCommsError()" },
        { nullptr, nullptr, nullptr, "requestAmpVolume", toggle, "onRequestAmpVolume()" },
        { nullptr, nullptr, nullptr, "requestAnyEventsInLooper", toggle, "onRequestAnyEventsInLooper()" },
        { nullptr, nullptr, nullptr, "requestBatteryChargePercent", toggle, "onRequestBatteryChargePercent()" },
        { nullptr, nullptr, nullptr, "requestLooperCrcs", toggle, "onRequestLooperCrcs()" },
        { nullptr, nullptr, nullptr, "requestPresetCrcs", toggle, "onRequestPresetCrcs()" },
        { nullptr, nullptr, nullptr, "requestBassPresetData", toggle, "onRequestBassPresetData()" },
        { nullptr, nullptr, nullptr, "requestChordsPresetData", toggle, "onRequestChordsPresetData()" },
        { nullptr, nullptr, nullptr, "requestDrumsPresetData", toggle, "onRequestDrumsPresetData()" },
        { nullptr, nullptr, nullptr, "requestLeadPresetData", toggle, "onRequestLeadPresetData()" },
        { nullptr, nullptr, nullptr, "requestSongData", toggle, "onRequestSongData()" },
        { nullptr, nullptr, nullptr, "requestTransportState", toggle, "onRequestTransportState()" },
        { nullptr, nullptr, nullptr, "restart", toggle, "onRestart()" },
        { nullptr, nullptr, nullptr, "rootNote", 200, "onRootNoteChange(-56)" },
        { nullptr, nullptr, nullptr, "triggerSaveComplete", toggle, "onSaveComplete()" },
        { nullptr, nullptr, nullptr, "scale", 257, "onScaleChange(1)" },
        { nullptr, nullptr, nullptr, "sendUserConfig", toggle, "onSendUserConfig()" },
        { nullptr, nullptr, nullptr, "songName", "My Song", "onSongNameChange(My Song)" },
        { nullptr, nullptr, nullptr, "modified", true, "onSongModifiedChange(true)" },
        { nullptr, nullptr, nullptr, "songPullComplete", toggle, "onSongPullComplete()" },
        { nullptr, nullptr, nullptr, "speakerEnable", false, "onSpeakerEnableChange(false)" },
        { nullptr, nullptr, nullptr, "tempo", 98.5, "onTempoChange(98.5)" },
        { nullptr, nullptr, nullptr, "transportCommand", 259, "onTransportCommandChange(3)" },
        { nullptr, nullptr, nullptr, "transportState", 2, "onTransportStateChange(2)" },
        { nullptr, nullptr, nullptr, "bassLoopsChanged", toggle, "onSendBassLoops()" },
        { nullptr, nullptr, nullptr, "chordsLoopsChanged", toggle, "onSendChordsLoops()" },
        { nullptr, nullptr, nullptr, "drumsLoopsChanged", toggle, "onSendDrumsLoops()" },
        { nullptr, nullptr, nullptr, "leadLoopsChanged", toggle, "onSendLeadLoops()" },
        { nullptr, nullptr, nullptr, "bassModifiersChanged", toggle, "onSendBassModifiers([])" },
        { nullptr, nullptr, nullptr, "chordsModifiersChanged", toggle, "onSendChordsModifiers([])" },
        { nullptr, nullptr, nullptr, "drumsModifiersChanged", toggle, "onSendDrumsModifiers([])" },
        { nullptr, nullptr, nullptr, "leadModifiersChanged", toggle, "onSendLeadModifiers([])" },
        { nullptr, nullptr, nullptr, "bassSeekersChanged", toggle, "onSendBassSeekers([])" },
        { nullptr, nullptr, nullptr, "chordsSeekersChanged", toggle, "onSendChordsSeekers([])" },
        { nullptr, nullptr, nullptr, "drumsSeekersChanged", toggle, "onSendDrumsSeekers([])" },
        { nullptr, nullptr, nullptr, "leadSeekersChanged", toggle, "onSendLeadSeekers([])" },
        { nullptr, nullptr, nullptr, "bassPatternsChanged", toggle, "onSendBassPatterns([])" },
        { nullptr, nullptr, nullptr, "chordsPatternsChanged", toggle, "onSendChordsPatterns([])" },
        { nullptr, nullptr, nullptr, "drumsPatternsChanged", toggle, "onSendDrumsPatterns([])" },
        { nullptr, nullptr, nullptr, "leadPatternsChanged", toggle, "onSendLeadPatterns([])" },
        { "modeTuning", "mode", "Lead", "tuning", "2,4,6", "onTuningChange(3|2,4,6)" },
        { nullptr, nullptr, nullptr, "updateCommand", 2, "onUpdateCommand(2)" },
        { nullptr, nullptr, nullptr, "triggerStartDeviceDetection", toggle, "onStartDeviceDetection()" },
        { "ModeSettings", "mode", "Lead", "volume", 200, "onVolumeChange(3|200)" },
        { "modeTuning", "mode", "Nowhere", "tuning", "9", "onTuningChange(-1|9)" },
    };
}

TEST_F (DeviceTreeDispatch, EachChangeCallsItsOneCallbackWithTheDecodedValue)
{
    // A tuning child whose mode names no mode reports mode -1.
    child ("modeTuning", "mode", "Bass").setProperty ("mode", "Nowhere", nullptr);
    log.clear();

    for (const auto& row : rows)
    {
        log.clear();
        const auto target = row.childType != nullptr ? child (row.childType, row.modeProperty, row.mode) : mivu;
        ASSERT_TRUE (target.isValid()) << row.property;

        write (target, row.property, row.value);
        EXPECT_EQ (log, std::vector<std::string> { row.expected }) << row.property;
    }
}

TEST_F (DeviceTreeDispatch, ChangesOutsideTheRootTableCallNothing)
{
    juce::ValueTree modifier ("Modifier");
    child ("Modifiers", "modifierMode", "Bass").appendChild (modifier, nullptr);
    log.clear();

    auto drum3 = owner.kitPatch.drumPatches[3].getValueTree();
    const std::pair<juce::ValueTree, const char*> writes[] = {
        { child ("ModeSettings", "mode", "Bass"), "mode" },
        { mivu.getChildWithName ("SynthPatch"), "mode" },
        { mivu.getChildWithName ("SynthPatch"), "octave" },
        { drum3, "note" },
        { mivu.getChildWithName ("MixerPatch"), "delayTime" },
        { mivu.getChildWithName ("MivuUserParams"), "imuMaxTilt" },
        { getLoopData (MivuMode::bass, mivu), "nBars" },
        { getLoopData (MivuMode::bass, mivu), "mode" },
        { modifier, "modifierData" },
        { child ("Modifiers", "modifierMode", "Bass"), "modifierMode" },
        { child ("BezierCurves", "bezierCurvesMode", "Bass"), "bezierCurvesMode" },
        { child ("modePresetName", "mode", "Bass"), "mode" },
        { mivu, "writtenByATool" },
        { mivu, "tuning" },
    };
    for (const auto& [tree, property] : writes)
    {
        auto t = tree;
        ASSERT_TRUE (t.isValid()) << property;
        t.setProperty (property, 201, nullptr);
    }

    EXPECT_TRUE (log.empty()) << log.front();
}

TEST_F (DeviceTreeDispatch, ListTriggersHandTheCurrentListOver)
{
    owner.setModifiers (MivuMode::bass, { "m1", "m2", "m3" });
    owner.setSeekers (MivuMode::lead, { "s1" });

    auto patterns = child ("Patterns", "patternMode", "Chords");
    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree pattern ("Pattern");
        pattern.setProperty ("patternData", "p" + juce::String (i), nullptr);
        pattern.setProperty ("patternDuration", i == 2 ? -1 : 96 * (i + 1), nullptr);
        patterns.appendChild (pattern, nullptr);
    }
    log.clear();

    writer.toggleValue (MivuProperties::TriggerSendBassModifiersPropertyId, false);
    writer.toggleValue (MivuProperties::TriggerSendLeadSeekersPropertyId, false);
    writer.toggleValue (MivuProperties::TriggerSendChordsPatternsPropertyId, false);
    writer.toggleValue (MivuProperties::TriggerSendDrumsModifiersPropertyId, false);
    EXPECT_EQ (log, (std::vector<std::string> { "onSendBassModifiers([m1,m2,m3])", "onSendLeadSeekers([s1])",
                                                "onSendChordsPatterns([p0:96,p1:192,p2:4294967295])",
                                                "onSendDrumsModifiers([])" }));

    // Without the mode's list child, or its loop data, nothing is called.
    mivu.removeChild (child ("Modifiers", "modifierMode", "Lead"), nullptr);
    mivu.removeChild (getLoopData (MivuMode::drums, mivu), nullptr);
    child ("Patterns", "patternMode", "Bass").setProperty ("patternMode", "bass", nullptr);
    log.clear();
    writer.toggleValue (MivuProperties::TriggerSendLeadModifiersPropertyId, false);
    writer.toggleValue (MivuProperties::TriggerSendDrumsLoopsPropertyId, false);
    writer.toggleValue (MivuProperties::TriggerSendBassPatternsPropertyId, false);
    EXPECT_TRUE (log.empty());
}

TEST_F (DeviceTreeDispatch, OwnWritesWithoutNotifySelfStayOut)
{
    MivuProperties engine;
    engine.wrap (mivu);
    std::vector<std::string> engineLog;
    recordEveryCallback (engine, engineLog);
    engine.startListening();

    engine.setValue<float> (98.5f, MivuProperties::TempoPropertyId, false);
    engine.setValue<float> (98.5f, MivuProperties::TempoPropertyId, false);
    EXPECT_TRUE (engineLog.empty());
    EXPECT_EQ (log, std::vector<std::string> { "onTempoChange(98.5)" }) << "once: the second write changed nothing";

    writer.setValue<float> (99.0f, MivuProperties::TempoPropertyId, false);
    EXPECT_EQ (engineLog, std::vector<std::string> { "onTempoChange(99)" });
}

//==============================================================================
TEST_F (DeviceTreeDispatch, ReportsFromAWorkerFlipTheirTriggersOnTheMessageThreadInOrder)
{
    MivuProperties engine;
    engine.wrap (mivu);
    std::vector<std::string> engineLog;
    recordEveryCallback (engine, engineLog);
    engine.startListening();

    std::vector<bool> onMessageThread;
    auto note = [&] { onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread()); };
    listener.onReportCommsError = [&] { note(); log.push_back ("general:" + MivuProperties::getCommsErrors().joinIntoString ("/").toStdString()); };
    listener.onReportCriticalCommsError = [&] { note(); log.push_back ("critical"); };

    const auto tag = juce::Uuid().toString();
    std::thread worker ([&]
    {
        engine.reportCommsError (tag + "-a", false);
        engine.reportCriticalCommsError (tag + "-b failure", false);
        engine.reportCommsError (tag + "-c", false);
    });
    worker.join();

    // Recorded at once, on the worker; the triggers wait for the loop.
    EXPECT_TRUE (log.empty());
    auto errors = MivuProperties::getCommsErrors();
    ASSERT_GE (errors.size(), 2);
    EXPECT_EQ (errors[errors.size() - 2], tag + "-a");
    EXPECT_EQ (errors[errors.size() - 1], tag + "-c");
    EXPECT_EQ (MivuProperties::getCriticalCommsErrors().strings.getLast(), tag + "-b failure");

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return log.size() == 3; }, 2000));
    mivutest::pumpFor (20);
    ASSERT_EQ (log.size(), 3u);
    EXPECT_EQ (log[1], "critical");
    EXPECT_TRUE (log[0].rfind ("general:", 0) == 0 && log[2].rfind ("general:", 0) == 0);
    EXPECT_EQ (onMessageThread, std::vector<bool> (3, true));
    EXPECT_TRUE (engineLog.empty()) << "the reporting wrapper leaves itself out";

    // From the message thread the flip happens before the call returns.
    log.clear();
    engine.reportCommsError (tag + "-d", true);
    EXPECT_EQ (log.size(), 1u);
    EXPECT_EQ (engineLog, std::vector<std::string> { "onReportCommsError()" });
}

TEST_F (DeviceTreeDispatch, ReportListsKeepTheLatestThousand)
{
    const auto tag = juce::Uuid().toString();
    for (int i = 0; i < MivuProperties::maxCommsErrors + 5; ++i)
        writer.reportCriticalCommsError (tag + juce::String (i), false);

    const auto errors = MivuProperties::getCriticalCommsErrors();
    ASSERT_EQ (errors.size(), MivuProperties::maxCommsErrors);
    EXPECT_EQ (errors[0], tag + "5");
    EXPECT_EQ (errors[errors.size() - 1], tag + juce::String (MivuProperties::maxCommsErrors + 4));
}

TEST_F (DeviceTreeDispatch, AReportPostedForAGoneWrapperDoesNothing)
{
    const bool before = mivu.getProperty ("reportCommsError");
    {
        auto closing = std::make_unique<MivuProperties>();
        closing->wrap (mivu);
        std::thread ([&closing] { closing->reportCommsError ("late", false); }).join();
    }

    mivutest::pumpFor (50);
    EXPECT_EQ ((bool) mivu.getProperty ("reportCommsError"), before);
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (MivuProperties::getCommsErrors().strings.getLast(), "late") << "the message itself is kept";
}
