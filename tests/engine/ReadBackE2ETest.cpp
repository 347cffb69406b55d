#include "tests/engine/EngineFixture.h"

#include "platform/SerialPortLister.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerDeviceState.h"

using mivutest::DevicePeer;
using mivutest::DevicePeerDeviceState;
using GetId = DevicePeerDeviceState::GetId;

// The application's engine finds the scripted device on a pseudo-terminal,
// connects, reads its state back and polls it.
class ReadBackE2E : public ::testing::Test
{
protected:
    void TearDown() override
    {
        engine.reset();
        mivutest::pumpFor (10);
    }

    void connect()
    {
        deviceState.attach (peer);
        engine = std::make_unique<Mivu>();
        engine->init (settingsRoot, runtimeRoot);
        device = runtimeRoot.getChildWithName ("Mivu");
        runtime = runtimeRoot.getChildWithName ("MivuRuntime");

        ASSERT_TRUE (mivutest::pumpUntil ([this]
        {
            return engine->getDeviceDetectionState() == Mivu::DeviceDetectionState::connected
                   && (int) device.getProperty ("connectedStatus") == 1;
        }, 10000)) << "no connection to the device peer";
    }

    // Non-poll gets the device received after its last system information probe.
    std::vector<GetId> readBackSoFar() const
    {
        auto gets = DevicePeerDeviceState::getsIn (peer.getReceived());
        const auto probe = std::find (gets.rbegin(), gets.rend(), GetId { 1, 1 });
        return std::vector<GetId> (probe.base(), gets.end());
    }

    bool readBackAnswered()
    {
        // The Lead preset name is the last answer of the read-back.
        return readBackSoFar().size() >= DevicePeerDeviceState::readBackGets().size()
               && engine->properties.getPresetName (MivuMode::lead) == deviceState.state.presetNames[MivuMode::lead];
    }

    juce::String tuningOf (MivuMode::ModeId mode) const
    {
        for (const auto& child : device)
            if (child.hasType (MivuProperties::ModeTuningId)
                && child.getProperty (MivuProperties::TuningModePropertyId).toString() == MivuMode::getModeName (mode))
                return child.getProperty (MivuProperties::TuningPropertyId).toString();
        return {};
    }

    static juce::String tuningText (const std::vector<juce::uint8>& notes)
    {
        juce::StringArray parts;
        for (auto n : notes)
            parts.add (juce::String ((int) n));
        return parts.joinIntoString (", ");
    }

    enginetest::CapturingLogger& logger = enginetest::CapturingLogger::get();
    juce::ValueTree settingsRoot { "MivuApp" };
    juce::ValueTree runtimeRoot { "Runtime" };
    juce::ValueTree device, runtime;
    // The device state outlives the peer, whose thread answers from it.
    DevicePeerDeviceState deviceState;
    DevicePeer peer;
    SerialPortLister::ScopedOverride ports { [this] { return juce::StringArray (peer.getPath()); } };
    std::unique_ptr<Mivu> engine;
};

TEST_F (ReadBackE2E, ConnectingReadsTheDeviceStateInOrderAndPollsFollow)
{
    connect();
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return readBackAnswered(); }, 10000));
    EXPECT_EQ (readBackSoFar(), DevicePeerDeviceState::readBackGets());

    const auto& s = deviceState.state;
    EXPECT_EQ (device.getProperty ("firmwareVersion").toString(), "1.4.2");
    EXPECT_EQ (engine->maxPayload.load(), s.maxPacketSize - 8);
    EXPECT_EQ (runtime.getProperty ("serialPortName").toString(), peer.getPath());
    EXPECT_EQ (device.getProperty ("hardwareSerialNumber").toString(), s.serialNumber);
    EXPECT_EQ (runtime.getProperty ("onConnectedDeviceSongNameReceivedId").toString(), s.songName);
    EXPECT_EQ ((int) device.getProperty ("metronomeMode"), s.metronomeMode);
    EXPECT_EQ ((int) device.getProperty ("midiMode"), s.midiMode);
    EXPECT_EQ ((bool) device.getProperty ("mobileMidiMode"), s.mobileMidiMode);
    EXPECT_EQ ((int) device.getProperty ("pitchBendRange"), s.pitchBendRange);
    EXPECT_EQ ((bool) device.getProperty ("speakerEnable"), s.speakerEnable);
    EXPECT_EQ ((int) device.getProperty ("autoPowerDown"), s.autoPowerDown ? 1 : 0);
    EXPECT_EQ ((bool) device.getProperty ("vibration"), s.vibration);
    EXPECT_EQ ((int) device.getProperty ("rootNote"), s.rootNote);
    EXPECT_EQ ((int) device.getProperty ("scale"), s.scale);
    for (auto mode : { MivuMode::drums, MivuMode::bass, MivuMode::chords, MivuMode::lead })
    {
        SCOPED_TRACE (MivuMode::getModeName (mode));
        EXPECT_EQ (tuningOf (mode), tuningText (s.tunings[mode]));
        EXPECT_EQ (engine->properties.getPresetName (mode), s.presetNames[mode]);
    }

    // The polls bring in what changes on the device itself; the slow list's
    // second poll is the last to land.
    ASSERT_TRUE (mivutest::pumpUntil ([this]
    {
        return (int) device.getProperty ("batteryChargePercent") == 87 && (bool) device.getProperty ("anyEventsInLooper");
    }, 3000));
    EXPECT_EQ ((int) device.getProperty ("activeMode"), (int) MivuMode::bass);
    EXPECT_FLOAT_EQ ((float) (double) device.getProperty ("tempo"), 96.5f);
    EXPECT_TRUE ((bool) device.getProperty ("anyEventsInLooper"));
    EXPECT_EQ (engine->properties.getLoopDataMember (MivuMode::lead)->getEventDataCrc(), s.looperCrcs[0]);
    EXPECT_EQ (engine->properties.getLoopDataMember (MivuMode::bass)->getEventDataCrc(), s.looperCrcs[2]);
}

TEST_F (ReadBackE2E, ATuningTheDeviceRefusesKeepsTheDefault)
{
    deviceState.failGet ({ 3, 9 });     // Chords
    const int criticalBefore = MivuProperties::getCriticalCommsErrors().size();
    connect();
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return readBackAnswered(); }, 10000));
    mivutest::pumpFor (50);

    EXPECT_EQ (readBackSoFar(), DevicePeerDeviceState::readBackGets());
    EXPECT_EQ (tuningOf (MivuMode::chords), Mivu::getDefaultTuning (MivuMode::chords));
    EXPECT_EQ (tuningOf (MivuMode::bass), tuningText (deviceState.state.tunings[MivuMode::bass]));
    EXPECT_EQ (tuningOf (MivuMode::lead), tuningText (deviceState.state.tunings[MivuMode::lead]));

    const auto critical = MivuProperties::getCriticalCommsErrors();
    juce::StringArray added;
    for (int i = criticalBefore; i < critical.size(); ++i)
        added.add (critical[i]);
    EXPECT_EQ (added, juce::StringArray ("queueRequestTuning failure"));
}

TEST_F (ReadBackE2E, PollsKeepTheirPeriodsAndWaitForTheirAnswers)
{
    connect();
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return readBackAnswered(); }, 10000));

    peer.clearReceived();
    mivutest::pumpFor (2000);
    const auto gets = DevicePeerDeviceState::getsIn (peer.getReceived(), true);
    const auto count = [&gets] (GetId get) { return (int) std::count (gets.begin(), gets.end(), get); };

    for (GetId fast : { GetId { 1, 3 }, GetId { 7, 1 }, GetId { 7, 7 }, GetId { 3, 20 } })
    {
        EXPECT_GE (count (fast), 12) << fast.first << "/" << fast.second;
        EXPECT_LE (count (fast), 17) << fast.first << "/" << fast.second;
    }
    for (GetId slow : { GetId { 3, 15 }, GetId { 7, 8 } })
    {
        EXPECT_GE (count (slow), 1) << slow.first << "/" << slow.second;
        EXPECT_LE (count (slow), 3) << slow.first << "/" << slow.second;
    }

    // A slow tempo answer stretches the tempo poll's period: the next tempo
    // poll only leaves once the last one has been answered.
    constexpr int replyDelayMs = 200;
    deviceState.delayGet ({ 7, 7 }, replyDelayMs);
    peer.clearReceived();
    mivutest::pumpFor (2000);

    std::vector<DevicePeer::Received> tempoPolls;
    for (auto& r : peer.getReceived())
        if (r.type() == 2 && r.group() == 7 && r.id() == 7)
            tempoPolls.push_back (r);

    ASSERT_GE (tempoPolls.size(), 3u);
    for (size_t i = 1; i < tempoPolls.size(); ++i)
    {
        EXPECT_NE (tempoPolls[i].sequenceNumber, tempoPolls[i - 1].sequenceNumber) << "a resend, not a poll";
        EXPECT_GE (tempoPolls[i].timeMs - tempoPolls[i - 1].timeMs, replyDelayMs - 5) << "poll " << i;
    }
}
