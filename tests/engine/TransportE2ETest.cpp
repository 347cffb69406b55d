#include "tests/engine/EngineFixture.h"

#include "platform/SerialPortLister.h"
#include "link/QuorCommSerialPortOutput.h"
#include "tests/support/DevicePeer.h"

using mivutest::DevicePeer;
using Bytes = std::vector<juce::uint8>;

namespace
{
    bool isPoll (const DevicePeer::Received& r)
    {
        static const std::pair<int, int> polled[] = { { 1, 3 }, { 7, 1 }, { 7, 7 }, { 3, 20 }, { 3, 15 }, { 7, 8 } };
        if (r.type() != 2)
            return false;
        for (auto& p : polled)
            if (r.group() == p.first && r.id() == p.second)
                return true;
        return false;
    }
}

// The engine found the device itself: detection lists the peer's
// pseudo-terminal as the one serial port, the peer answers the system
// information probe, and polling runs as it does for a user.
class TransportE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        peer.setGetReply (1, 1, { 1, 2, 3, 0x01, 0x08 });   // firmware 1.2.3, packets of 264 bytes

        engine = std::make_unique<Mivu>();
        engine->init (settingsRoot, runtimeRoot);

        writer.wrap (runtimeRoot);
        writer.setOnlyNotifyOnChange (false);
        observer.wrap (runtimeRoot);
        observer.startListening();

        ASSERT_TRUE (mivutest::pumpUntil ([&]
        {
            return engine->getDeviceDetectionState() == Mivu::DeviceDetectionState::connected;
        }, 10000));
    }

    void TearDown() override
    {
        engine.reset();
        mivutest::pumpFor (10);
    }

    juce::ValueTree modeChild (const juce::Identifier& type, const juce::String& mode)
    {
        for (auto child : writer.getValueTree())
            if (child.hasType (type) && child.getProperty ("mode").toString() == mode)
                return child;
        return {};
    }

    bool pollReceivedAfter (double timeMs)
    {
        for (auto& r : peer.getReceived())
            if (isPoll (r) && r.timeMs > timeMs)
                return true;
        return false;
    }

    enginetest::CapturingLogger& logger = enginetest::CapturingLogger::get();
    juce::ValueTree settingsRoot { "MivuApp" };
    juce::ValueTree runtimeRoot { "Runtime" };
    DevicePeer peer;
    SerialPortLister::ScopedOverride ports { [this] { return juce::StringArray (peer.getPath()); } };
    std::unique_ptr<Mivu> engine;
    MivuProperties writer;
    MivuProperties observer;
};

TEST_F (TransportE2E, APresetLoadPollsNothingFromItsFirstLockWriteUntilItsMarkerComesDue)
{
    using P = MivuProperties;

    // Polling is running before the load starts.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return pollReceivedAfter (0); }, 5000));

    // The device takes its time over each setting, so the load spans
    // several poll periods.
    peer.setScript ([] (const DevicePeer::Received& r) -> std::optional<DevicePeer::Reply>
    {
        if (r.type() == 3)
            return DevicePeer::Reply::ack().delayedBy (60);
        return std::nullopt;
    });

    std::atomic<double> flipMs { 0 };
    observer.onLoadPresetComplete = [&] { flipMs = juce::Time::getMillisecondCounterHiRes(); };

    writer.setValue (true, P::DeviceUiLockPropertyId, true);
    writer.setValue (96.0f, P::TempoPropertyId, true);
    writer.setOtherValue (juce::String ("Pad"), modeChild (P::ModePresetNameId, "Chords"), P::PresetNamePropertyId, true);
    writer.setOtherValue (juce::String ("48,50,52"), modeChild (P::ModeTuningId, "Chords"), P::TuningPropertyId, true);
    writer.setValue (false, P::DeviceUiLockPropertyId, true);
    writer.toggleValue (P::QueueLoadPresetCompletePropertyId, true);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return flipMs.load() > 0; }, 10000));
    EXPECT_TRUE (engine->pollingEnabled.load());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return pollReceivedAfter (flipMs.load()); }, 5000))
        << "polling resumes after the marker";

    const auto received = peer.getReceived();
    const Bytes lockOn { 3, 1, 0, 14, 1 };
    auto first = std::find_if (received.begin(), received.end(), [&] (auto& r) { return r.payload == lockOn; });
    ASSERT_NE (first, received.end());

    std::vector<Bytes> duringLoad;
    for (auto it = first; it != received.end() && it->timeMs < flipMs.load(); ++it)
    {
        EXPECT_FALSE (isPoll (*it)) << "poll " << it->group() << "/" << it->id() << " during the load";
        if (it->type() == 3)
            duringLoad.push_back (it->payload);
    }

    // The load's own commands, in order (the connection's read-back may
    // still be asking for values beside them).
    const std::vector<Bytes> expected {
        lockOn,
        { 3, 7, 0, 7, 0x25, 0x80 },
        [] { Bytes b { 3, 3, 0, 26, 'P', 'a', 'd' }; b.resize (4 + 63, 0); return b; }(),
        { 3, 3, 0, 9, 48, 50, 52 },
        { 3, 1, 0, 14, 0 },
    };
    EXPECT_EQ (duringLoad, expected);
}

TEST_F (TransportE2E, FirmwareModeCommandIsWrittenOnceAndNotResent)
{
    // The device leaves for its firmware-update mode without a word.
    const Bytes dfu { 3, 1, 0, 2 };
    peer.setScript ([dfu] (const DevicePeer::Received& r) -> std::optional<DevicePeer::Reply>
    {
        if (r.payload == dfu)
            return DevicePeer::Reply::silence();
        return std::nullopt;
    });

    const auto count = [&]
    {
        int n = 0;
        for (auto& r : peer.getReceived())
            n += (r.payload == dfu) ? 1 : 0;
        return n;
    };

    writer.toggleValue (MivuProperties::TriggerDfuModePropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return count() == 1; }, 5000));

    // Several resend periods of the link pass without a second copy.
    mivutest::pumpFor ((int) QuorCommSerialPortOutput::resendIntervalMs * 4);
    EXPECT_EQ (count(), 1);

    // It holds the send slot: nothing else went out behind it.
    EXPECT_EQ (peer.getReceived().back().payload, dfu);
}
