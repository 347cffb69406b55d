#include "tests/engine/EngineFixture.h"

#include "engine/SettingsCommandData.h"
#include "engine/UserConfigRecord.h"
#include "tests/support/DevicePeerBlobStore.h"

using enginetest::EngineFixture;
using Bytes = std::vector<juce::uint8>;

namespace
{
    Bytes cat (Bytes head, const Bytes& tail)
    {
        head.insert (head.end(), tail.begin(), tail.end());
        return head;
    }

    Bytes nameBytes (const std::string& text)
    {
        Bytes field (text.begin(), text.end());
        field.resize (63, 0);
        return field;
    }
}

// The engine's settings callbacks, driven the way the screens drive them:
// another wrapper writes the device tree, the engine hears it and queues.
class SettingsCommands : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        startEngine();
        writer.wrap (runtimeRoot);
        // Every write is announced, so a case never depends on the default.
        writer.setOnlyNotifyOnChange (false);
    }

    juce::ValueTree modeChild (const juce::Identifier& type, const juce::String& mode)
    {
        for (auto child : writer.getValueTree())
            if (child.hasType (type) && child.getProperty ("mode").toString() == mode)
                return child;
        return {};
    }

    // The queued events' names, joined by ", ".
    std::string queuedNames() { return queuedEventNames().joinIntoString (", ").toStdString(); }

    bool idle() { return sendQueueIdle(); }

    // The critical comms errors logged since the log was cleared, joined by "; ".
    std::string criticalErrorsLogged()
    {
        juce::StringArray found;
        for (auto& line : logger.linesContaining ("[critical comms error: "))
            found.add (line.fromFirstOccurrenceOf ("[critical comms error: ", false, false).upToLastOccurrenceOf (" ]", false, false));
        return found.joinIntoString ("; ").toStdString();
    }

    MivuProperties writer;
};

TEST_F (SettingsCommands, EachSettingSendsItsExactPayloadAndReportsItsFailureText)
{
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);

    // The device refuses every command, so each failure path runs too.
    serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->injectAck (w.sequenceNumber, 1); };

    using P = MivuProperties;
    struct Case
    {
        const char* what;
        std::function<void()> write;
        Bytes payload;
        const char* failureText;            // "" when a failure reports nothing
        std::atomic<bool>* flagFreedOnFailure;
    };

    const auto set = [this] (auto value, const juce::Identifier& id)
    {
        return [this, value, &id] { writer.setValue (value, id, true); };
    };
    const auto toggle = [this] (const juce::Identifier& id) { return [this, &id] { writer.toggleValue (id, true); }; };
    const auto child = [this] (const juce::Identifier& type, const char* mode, const juce::Identifier& id, juce::String value)
    {
        return [this, &type, mode, &id, value] { writer.setOtherValue (value, modeChild (type, mode), id, true); };
    };

    const Case cases[] = {
        { "tempo 120", set (120.0f, P::TempoPropertyId), { 3, 7, 0, 7, 0x2E, 0xE0 }, "queueTempoCommand failure", nullptr },
        { "tempo 97.5", set (97.5f, P::TempoPropertyId), { 3, 7, 0, 7, 0x26, 0x16 }, "queueTempoCommand failure", nullptr },
        { "tempo 0.004", set (0.004f, P::TempoPropertyId), { 3, 7, 0, 7, 0, 0 }, "queueTempoCommand failure", nullptr },
        { "active mode Lead", set (3, P::ActiveModePropertyId), { 3, 1, 0, 3, 0 }, "queueActiveMode failed", nullptr },
        { "active mode Drums", set (0, P::ActiveModePropertyId), { 3, 1, 0, 3, 3 }, "queueActiveMode failed", nullptr },
        { "active mode Mixer", set (4, P::ActiveModePropertyId), { 3, 1, 0, 3, 0 }, "queueActiveMode failed", nullptr },
        { "amp volume", set (200, P::AmpVolumePropertyId), { 3, 3, 0, 1, 200 }, "queueSetAmpVolume failed", nullptr },
        { "metronome", set (1, P::MetronomeModePropertyId), { 3, 3, 0, 32, 1 }, "queueSetMetronomeMode failed", nullptr },
        { "MIDI mode", set (2, P::MidiModePropertyId), { 3, 3, 0, 13, 2 }, "queueMidiModeCommand failure", nullptr },
        { "mobile MIDI", set (true, P::MobileMidiModePropertyId), { 3, 1, 0, 21, 1 }, "queueUsbModeCommand failure", nullptr },
        { "pitch bend 300", set (300, P::PitchBendRangePropertyId), { 3, 3, 0, 14, 44 }, "queuePitchBendRange failure", nullptr },
        { "root note -3", set (-3, P::RootNotePropertyId), { 3, 3, 0, 18, 0xFD }, "queueRootNoteChange failure", nullptr },
        { "scale", set (5, P::ScalePropertyId), { 3, 3, 0, 19, 5 }, "queueScaleIndex failure", nullptr },
        { "speaker off", set (false, P::SpeakerEnablePropertyId), { 3, 3, 0, 12, 0 }, "queueSpeakerEnableCommand failure", nullptr },
        { "vibration", set (true, P::VibrationPropertyId), { 3, 3, 0, 29, 1 }, "queueVibrationCommand failure", nullptr },
        { "auto power-down", set (true, P::AutoPowerDownPropertyId), { 3, 1, 0, 20, 1 }, "queueAutoPowerdownSetting failure", nullptr },
        { "checksums {258}", set (juce::String ("258"), P::PresetCrcsPropertyId), { 3, 3, 0, 23, 2, 1, 0, 0 }, "queuePresetCrcs failure", nullptr },
        { "checksums, two", set (juce::String ("1,4294967295"), P::PresetCrcsPropertyId),
          { 3, 3, 0, 23, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF }, "queuePresetCrcs failure", nullptr },
        { "no checksums", set (juce::String(), P::PresetCrcsPropertyId), { 3, 3, 0, 23 }, "queuePresetCrcs failure", nullptr },
        { "song name", set (juce::String ("Hello"), P::SongNamePropertyId), cat ({ 3, 3, 0, 21 }, nameBytes ("Hello")),
          "queueSetSongName failed", nullptr },
        { "Bass preset name", child (P::ModePresetNameId, "Bass", P::PresetNamePropertyId, "Warm Pad"),
          cat ({ 3, 3, 0, 27 }, nameBytes ("Warm Pad")), "queuePresetName failure", nullptr },
        { "Drums preset name", child (P::ModePresetNameId, "Drums", P::PresetNamePropertyId, "Kit"),
          cat ({ 3, 3, 0, 28 }, nameBytes ("Kit")), "queuePresetName failure", nullptr },
        { "Bass tuning 1..8", child (P::ModeTuningId, "Bass", P::TuningPropertyId, "1,2,3,4,5,6,7,8"),
          { 3, 3, 0, 10, 1, 2, 3, 4, 5, 6, 7, 8 }, "queueModeTuning failure", nullptr },
        { "Lead tuning 300,-1", child (P::ModeTuningId, "Lead", P::TuningPropertyId, "300,-1"),
          { 3, 3, 0, 8, 44, 255 }, "queueModeTuning failure", nullptr },
        { "Chords tuning empty", child (P::ModeTuningId, "Chords", P::TuningPropertyId, ""),
          { 3, 3, 0, 9 }, "queueModeTuning failure", nullptr },
        { "transport 5", set (5, P::TransportCommandPropertyId), { 3, 7, 0, 2, 5 }, "", &engine->transportStateInFlight },
        { "UI lock", set (true, P::DeviceUiLockPropertyId), { 3, 1, 0, 14, 1 }, "queueSetDeviceUiLock failure", nullptr },
        { "UI release", set (false, P::DeviceUiLockPropertyId), { 3, 1, 0, 14, 0 }, "queueSetDeviceUiLock failure", nullptr },
        { "erase song", toggle (P::TriggerEraseSongPropertyId), { 3, 7, 0, 2, 3 }, "queueEraseSong failure", nullptr },
        { "erase loop", toggle (P::TriggerEraseActiveLoopPropertyId), { 3, 7, 0, 2, 2 }, "queueEraseActiveLoop failure", nullptr },
        { "restart", toggle (P::TriggerRestartPropertyId), { 3, 1, 0, 19, 1 }, "queueRestartCommand failure", nullptr },
        { "request amp volume", toggle (P::RequestAmpVolumePropertyId), { 2, 3, 0, 1 }, "", &engine->ampVolumeInFlight },
        { "request battery", toggle (P::RequestBatteryChargePercentPropertyId), { 2, 3, 0, 15 }, "", &engine->batteryInFlight },
        { "request looper checksums", toggle (P::RequestLooperCrcsPropertyId), { 2, 3, 0, 20 }, "", &engine->looperCrcsInFlight },
        { "request transport state", toggle (P::RequestTransportStatePropertyId), { 2, 7, 0, 1 }, "", &engine->transportStateInFlight },
        { "request preset checksums", toggle (P::RequestPresetCrcsId), { 2, 3, 0, 23 }, "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        logger.clear();
        if (c.flagFreedOnFailure != nullptr)
            *c.flagFreedOnFailure = true;

        const auto before = serial->numWrites();
        c.write();
        ASSERT_TRUE (waitForWrites (*serial, before + 1));
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return idle(); }, 5000));

        const auto writes = serial->getWrites();
        ASSERT_EQ (writes.size(), before + 1) << "one command per write";
        EXPECT_EQ (writes.back().payload, c.payload);
        EXPECT_TRUE (writes.back().expectResponse);

        EXPECT_EQ (criticalErrorsLogged(), c.failureText);

        if (c.flagFreedOnFailure != nullptr)
        {
            EXPECT_FALSE (c.flagFreedOnFailure->load());
        }
    }

    // The failed checksum request leaves the device's list unknown: four zeros.
    EXPECT_TRUE (mivutest::pumpUntil ([&]
    {
        return writer.getValueTree().getProperty (MivuProperties::PresetCrcsPropertyId).toString() == "0,0,0,0";
    }, 5000));
}

TEST_F (SettingsCommands, WhileDisconnectedOnlyOwnSendEventsAreQueued)
{
    serial->outputAvailable = false;   // keep what is queued in the queue
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::getList);

    using P = MivuProperties;
    writer.setValue (130.0f, P::TempoPropertyId, true);
    writer.setValue (juce::String ("Offline"), P::SongNamePropertyId, true);
    writer.setValue (true, P::SpeakerEnablePropertyId, true);
    writer.setValue (2, P::ActiveModePropertyId, true);
    writer.toggleValue (P::TriggerEraseSongPropertyId, true);
    writer.toggleValue (P::RequestBatteryChargePercentPropertyId, true);
    writer.setValue (true, P::DeviceUiLockPropertyId, true);
    EXPECT_EQ (queuedNames(), "");

    writer.setValue (true, P::AutoPowerDownPropertyId, true);
    writer.setValue (6, P::TransportCommandPropertyId, true);
    writer.toggleValue (P::TriggerRestartPropertyId, true);
    writer.toggleValue (P::TriggerIncSeekerVersionPropertyId, true);
    EXPECT_EQ (queuedNames(), "queueAutoPowerdownSetting, queueTransportCommand, queueRestartCommand, "
                              "queueIncrementSeekerVersion");

    // The dropped active-mode set still records the requested mode; nothing
    // is pending, so the stored mode has no effect.
    EXPECT_EQ ((int) engine->highPriorityPolls[0].value, 2);
    EXPECT_FALSE (engine->highPriorityPolls[0].setPending.load());
    EXPECT_TRUE (serial->getWrites().empty());
    EXPECT_EQ (criticalErrorsLogged(), "");
}

TEST_F (SettingsCommands, ValuesTheEngineWritesFromRepliesAreNotSentBack)
{
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);
    serial->outputAvailable = false;

    engine->properties.setValue (99.0f, MivuProperties::TempoPropertyId, false);
    engine->properties.setValue (true, MivuProperties::VibrationPropertyId, false);
    engine->properties.setSongName ("From device");
    EXPECT_EQ (queuedNames(), "");

    // The same value written by a component is sent.
    writer.setValue (99.0f, MivuProperties::TempoPropertyId, true);
    EXPECT_EQ (queuedNames(), "queueTempoCommand");
}

TEST_F (SettingsCommands, ActiveModeSetMarksOnlyItsPollEntryPendingAndStampsItWhenSent)
{
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);
    serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->injectAck (w.sequenceNumber); };

    writer.setValue (2, MivuProperties::ActiveModePropertyId, true);
    writer.setValue (130.0f, MivuProperties::TempoPropertyId, true);
    ASSERT_TRUE (waitForWrites (*serial, 2));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return idle(); }, 5000));

    for (auto& entry : engine->highPriorityPolls)
    {
        const bool activeMode = entry.group == 1 && entry.id == 3;
        EXPECT_EQ (entry.setPending.load(), activeMode) << "poll " << (int) entry.group << "/" << entry.id;
        EXPECT_EQ (entry.lastSetMs.load() != 0, activeMode) << "poll " << (int) entry.group << "/" << entry.id;
    }
    EXPECT_EQ ((int) engine->highPriorityPolls[0].value, 2);
}

TEST_F (SettingsCommands, VersionIncrementSetsTheReadVersionPlusOneStraightAfterItsGet)
{
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);

    struct Case
    {
        const char* what;
        const juce::Identifier& trigger;
        juce::uint8 id;
        juce::uint8 deviceVersion;
        juce::uint8 expectedSet;
    };
    const Case cases[] = {
        { "seeker", MivuProperties::TriggerIncSeekerVersionPropertyId, 12, 7, 8 },
        { "modifier", MivuProperties::TriggerIncModifierVersionPropertyId, 13, 41, 42 },
        { "modifier wraps", MivuProperties::TriggerIncModifierVersionPropertyId, 13, 255, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        serial->onWrite = [this, c] (const FakeQuorComm::Write& w)
        {
            if (w.payload[0] == 2 && w.payload[1] == 1)
                serial->inject ({ 2, 1, 0, w.payload[3], c.deviceVersion }, w.sequenceNumber);
            else
                serial->injectAck (w.sequenceNumber);
        };

        // Hold the link while the increment and a later command are queued:
        // the set must still go out before that command.
        serial->outputAvailable = false;
        const auto before = serial->numWrites();
        writer.toggleValue (c.trigger, true);
        writer.setValue (140.0f, MivuProperties::TempoPropertyId, true);
        writer.toggleValue (c.trigger, true);
        serial->outputAvailable = true;

        ASSERT_TRUE (waitForWrites (*serial, before + 5));
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return idle(); }, 5000));

        const auto writes = serial->getWrites();
        std::vector<Bytes> sent;
        for (size_t i = before; i < writes.size(); ++i)
            sent.push_back (writes[i].payload);

        const Bytes get { 2, 1, 0, c.id };
        const Bytes setNext { 3, 1, 0, c.id, c.expectedSet };
        EXPECT_EQ (sent, (std::vector<Bytes> { get, setNext, { 3, 7, 0, 7, 0x36, 0xB0 }, get, setNext }));
    }
}

TEST_F (SettingsCommands, FailedVersionStepsReportTheirTextAndAFailedGetQueuesNoSet)
{
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);

    struct Case
    {
        const char* what;
        const juce::Identifier& trigger;
        bool refuseGet;
        std::vector<Bytes> expectedWrites;
        const char* failureText;
    };
    const Case cases[] = {
        { "seeker get refused", MivuProperties::TriggerIncSeekerVersionPropertyId, true,
          { { 2, 1, 0, 12 } }, "queueIncrementSeekerVersion -> SendQueueAction::done_error" },
        { "seeker set refused", MivuProperties::TriggerIncSeekerVersionPropertyId, false,
          { { 2, 1, 0, 12 }, { 3, 1, 0, 12, 4 } }, "queueSetSeekerVersion -> SendQueueAction::done_error" },
        { "modifier get refused", MivuProperties::TriggerIncModifierVersionPropertyId, true,
          { { 2, 1, 0, 13 } }, "queueIncrementModifierVersion -> SendQueueAction::done_error" },
        { "modifier set refused", MivuProperties::TriggerIncModifierVersionPropertyId, false,
          { { 2, 1, 0, 13 }, { 3, 1, 0, 13, 4 } }, "queueSetModifierVersion -> SendQueueAction::done_error" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        logger.clear();
        serial->onWrite = [this, c] (const FakeQuorComm::Write& w)
        {
            if (w.payload[0] == 2 && ! c.refuseGet)
                serial->inject ({ 2, 1, 0, w.payload[3], 3 }, w.sequenceNumber);
            else
                serial->injectAck (w.sequenceNumber, 1);
        };

        const auto before = serial->numWrites();
        writer.toggleValue (c.trigger, true);
        ASSERT_TRUE (waitForWrites (*serial, before + c.expectedWrites.size()));
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return idle(); }, 5000));

        const auto writes = serial->getWrites();
        std::vector<Bytes> sent;
        for (size_t i = before; i < writes.size(); ++i)
            sent.push_back (writes[i].payload);
        EXPECT_EQ (sent, c.expectedWrites);
        EXPECT_EQ (criticalErrorsLogged(), c.failureText);
    }
}

TEST_F (SettingsCommands, UserConfigTravelsAsOneUnsavedBlockOfBlobTypeTwo)
{
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);
    engine->maxPayload = 40;   // the block needs several chunks

    mivutest::DevicePeerBlobStore store;
    serial->onWrite = [this, &store] (const FakeQuorComm::Write& w)
    {
        if (auto reply = store.answer (w.payload))
            serial->inject (reply->payload, w.sequenceNumber);
        else
            serial->injectAck (w.sequenceNumber);
    };

    auto userParams = writer.getValueTree().getChildWithName (MivuUserParams::MivuUserParamsId);
    ASSERT_TRUE (userParams.isValid());
    userParams.setProperty (MivuUserParams::ImuBumpDurationMsPropertyId, 80, nullptr);

    writer.toggleValue (MivuProperties::SendUserConfigPropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! store.getWrittenBlocks().empty() && idle(); }, 5000));

    const auto blocks = store.getWrittenBlocks();
    ASSERT_EQ (blocks.size(), 1u);
    EXPECT_EQ (blocks[0].first, 2);
    EXPECT_EQ (blocks[0].second, UserConfigRecord::buildBlock (UserConfigRecord::build (userParams)));
    EXPECT_EQ (blocks[0].second[2 + 36], 80);

    for (const auto& w : serial->getWrites())
        EXPECT_FALSE (w.payload[0] == 3 && w.payload[1] == 1 && (w.payload[3] == 8 || w.payload[3] == 9))
            << "no save step";
    EXPECT_EQ (criticalErrorsLogged(), "");

    // Without the parameter tree nothing is sent, and the log says why.
    writer.getValueTree().removeChild (userParams, nullptr);
    const auto before = serial->numWrites();
    writer.toggleValue (MivuProperties::SendUserConfigPropertyId, true);
    EXPECT_EQ (queuedNames(), "");
    EXPECT_EQ (serial->numWrites(), before);
    EXPECT_EQ (logger.linesContaining ("queueUserConfig - no MivuUserParams tree, nothing sent").size(), 1);
    engine.reset();   // the device script refers to this test's store
}

//==============================================================================
TEST (SettingsCommandData, NameFieldIsSixtyThreeBytesAndNeverSplitsACharacter)
{
    const std::string e_acute = "\xC3\xA9";            // 2 bytes
    const std::string euro = "\xE2\x82\xAC";           // 3 bytes
    const std::string grin = "\xF0\x9F\x98\x80";       // 4 bytes

    struct Case { const char* what; std::string name; size_t keptBytes; };
    const Case cases[] = {
        { "five letters", "Hello", 5 },
        { "empty", "", 0 },
        { "62 bytes", std::string (62, 'a'), 62 },
        { "63 bytes fill the field", std::string (63, 'a'), 63 },
        { "64 letters", std::string (64, 'a'), 63 },
        { "two-byte character across the end", std::string (62, 'a') + e_acute, 62 },
        { "three-byte character across the end", std::string (61, 'a') + euro + "z", 61 },
        { "four-byte character across the end", std::string (60, 'a') + grin, 60 },
        { "four-byte character that just fits", std::string (59, 'a') + grin + "z", 63 },
        { "all two-byte characters", [&] { std::string s; for (int i = 0; i < 40; ++i) s += e_acute; return s; }(), 62 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto field = SettingsCommandData::nameField (juce::String::fromUTF8 (c.name.data(), (int) c.name.size()));
        ASSERT_EQ (field.size(), 63u);

        Bytes expected (c.name.begin(), c.name.begin() + (std::ptrdiff_t) c.keptBytes);
        expected.resize (63, 0);
        EXPECT_EQ (field, expected);

        // What the device reads back up to the first 0 is valid UTF-8.
        const auto* text = reinterpret_cast<const char*> (field.data());
        const auto length = std::find (field.begin(), field.end(), 0) - field.begin();
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text, (int) length));
    }
}

TEST (SettingsCommandData, TuningTokensAreReadAsAtoiReadsThem)
{
    struct Case { const char* tuning; Bytes bytes; };
    const Case cases[] = {
        { "60,62,64,65,67,69,71,72", { 60, 62, 64, 65, 67, 69, 71, 72 } },
        { "", {} },
        { "1,,2", { 1, 0, 2 } },
        { "5,", { 5, 0 } },
        { ",", { 0, 0 } },
        { "300", { 44 } },
        { "-1", { 255 } },
        { "-256,-257", { 0, 255 } },
        { " \t12, +7,  -0", { 12, 7, 0 } },
        { "12abc,x9,9x", { 12, 0, 9 } },
        { "--3,+-3,- 3", { 0, 0, 0 } },
        { "4294967297", { 1 } },                        // low byte of a number past 32 bits
        // Past what atoi can hold: still the low byte of the number.
        { "99999999999999999999999", { 255 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tuning);
        EXPECT_EQ (SettingsCommandData::tuningBytes (c.tuning), c.bytes);
    }
}

TEST (SettingsCommandData, TempoIsHundredthsTruncatedBigEndian)
{
    struct Case { float tempo; Bytes bytes; };
    const Case cases[] = {
        { 120.0f, { 0x2E, 0xE0 } },
        { 97.5f, { 0x26, 0x16 } },
        { 0.004f, { 0, 0 } },
        { 655.35f, { 0xFF, 0xFE } },                    // 65534.996… truncates
        { 700.0f, { 0x11, 0x70 } },                     // 70000: low 16 bits
        { -1.0f, { 0xFF, 0x9C } },                      // -100 in two's complement
        { std::numeric_limits<float>::quiet_NaN(), { 0, 0 } },
        { std::numeric_limits<float>::infinity(), { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tempo);
        EXPECT_EQ (SettingsCommandData::tempoBytes (c.tempo), c.bytes);
    }
}
