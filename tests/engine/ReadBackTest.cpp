#include "tests/engine/GetReplyFixture.h"

using enginetest::EngineFixture;

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // The gets of one connection read-back, in the order they go out.
    const std::vector<std::pair<int, int>> readBackGets {
        { 1, 6 }, { 3, 21 }, { 3, 32 }, { 3, 13 }, { 1, 21 }, { 3, 14 }, { 3, 12 }, { 1, 20 }, { 3, 29 },
        { 3, 18 }, { 3, 19 }, { 3, 11 }, { 3, 28 }, { 3, 10 }, { 3, 27 }, { 3, 9 }, { 3, 26 }, { 3, 8 }, { 3, 25 },
    };

    bool isSystemInfoProbe (const Bytes& payload) { return payload == Bytes { 2, 1, 0, 1 }; }

    bool isPoll (int group, int id)
    {
        const std::pair<int, int> polls[] = { { 1, 3 }, { 7, 1 }, { 7, 7 }, { 3, 20 }, { 3, 15 }, { 7, 8 } };
        return std::find (std::begin (polls), std::end (polls), std::pair (group, id)) != std::end (polls);
    }
}

// A device over the fake serial link that answers the system information
// probe of the new signature and treats every get of the read-back the way
// the test's answer function says.
class ReadBack : public EngineFixture
{
protected:
    // Returns the payload to answer a get with; nothing: an error ack.
    using Answer = std::function<std::optional<Bytes> (const Bytes& get)>;

    void connect (Answer answer)
    {
        serial->onWrite = [this, answer] (const FakeQuorComm::Write& w)
        {
            if (isSystemInfoProbe (w.payload))
            {
                if (w.version == version2)
                    serial->inject ({ 2, 1, 0, 1, 2, 4, 6, 0x01, 0x08 }, w.sequenceNumber);
                else
                    serial->injectAck (w.sequenceNumber);
                return;
            }

            if (auto reply = answer (w.payload))
                serial->inject (*reply, w.sequenceNumber);
            else
                serial->injectAck (w.sequenceNumber, 1);
        };

        startEngine();
        engine->queueRequestSystemInfo();
    }

    // (group, id) of every get written after the last system information probe.
    std::vector<std::pair<int, int>> getsSinceProbe (size_t skipProbes = 0)
    {
        std::vector<std::pair<int, int>> gets;
        size_t probes = 0;
        for (auto& w : serial->getWrites())
        {
            if (isSystemInfoProbe (w.payload))
            {
                if (++probes > skipProbes)
                    gets.clear();
                continue;
            }
            // Polls may interleave once a status write resumes polling.
            if (w.payload.size() >= 4 && w.payload[0] == 2 && ! isPoll (w.payload[1], (w.payload[2] << 8) | w.payload[3]))
                gets.emplace_back (w.payload[1], (w.payload[2] << 8) | w.payload[3]);
        }
        return gets;
    }

    bool readBackDone()
    {
        return getsSinceProbe().size() >= readBackGets.size() && ! engine->sendEventBusy.load();
    }

    static void flushMessageThread()
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        mivutest::pumpUntil ([done] { return done->load(); }, 5000);
    }

    static juce::StringArray newEntries (const juce::StringArray& now, int before)
    {
        juce::StringArray added;
        for (int i = before; i < now.size(); ++i)
            added.add (now[i]);
        return added;
    }
};

TEST_F (ReadBack, EveryConnectionReadsTheSameNineteenValuesInOrder)
{
    // An echo of the get with one data byte of 1 answers everything.
    connect ([] (const Bytes& get) { return Bytes { 2, get[1], get[2], get[3], 1 }; });

    ASSERT_TRUE (mivutest::pumpUntil ([this] { return readBackDone(); }, 5000));
    EXPECT_EQ (getsSinceProbe(), readBackGets);
    EXPECT_EQ (engine->getDeviceDetectionState(), Mivu::DeviceDetectionState::connected);

    // The device says hello again (a reconnection): the same read-back runs
    // again, no more and no less.
    engine->queueRequestSystemInfo();
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        const auto writes = serial->getWrites();
        const auto probes = std::count_if (writes.begin(), writes.end(), [] (auto& w) { return isSystemInfoProbe (w.payload); });
        return probes == 4 && readBackDone();
    }, 5000));
    mivutest::pumpFor (100);
    EXPECT_EQ (getsSinceProbe(), readBackGets);
}

TEST_F (ReadBack, FailedRequestsLeaveTheirDefaults)
{
    connect ([] (const Bytes&) { return std::optional<Bytes>(); });
    auto device = runtimeRoot.getChildWithName ("Mivu");
    const juce::var untouched[] = { device.getProperty ("midiMode"), device.getProperty ("mobileMidiMode"),
                                    device.getProperty ("pitchBendRange"), device.getProperty ("speakerEnable"),
                                    device.getProperty ("autoPowerDown"), device.getProperty ("vibration"),
                                    device.getProperty ("metronomeMode") };
    const int criticalBefore = MivuProperties::getCriticalCommsErrors().size();
    const int generalBefore = MivuProperties::getCommsErrors().size();

    ASSERT_TRUE (mivutest::pumpUntil ([this] { return readBackDone(); }, 5000));
    // The fallbacks are posted by the failures; let them run.
    flushMessageThread();
    mivutest::pumpFor (50);

    EXPECT_EQ (newEntries (MivuProperties::getCriticalCommsErrors(), criticalBefore),
               juce::StringArray ({ "queueRequestMetronomeMode failure", "kStateSongRootNote failure",
                                    "queueRequestScaleIndex failure", "queueRequestTuning failure",
                                    "queueRequestTuning failure", "queueRequestTuning failure",
                                    "queueRequestTuning failure",
                                    // the lock of the connection, last
                                    "queueSetDeviceUiLock failure" }));
    EXPECT_TRUE (newEntries (MivuProperties::getCommsErrors(), generalBefore).contains ("queueRequestSongName failure"));

    EXPECT_EQ ((int) device.getProperty ("rootNote"), 0);
    EXPECT_EQ ((int) device.getProperty ("scale"), 0);

    struct Expected { MivuMode::ModeId mode; const char* tuning; const char* presetName; };
    const Expected defaults[] = {
        { MivuMode::drums, "36, 38, 42, 49, 43, 45, 70, 51", "Drums Default" },
        { MivuMode::bass, "48, 50, 52, 53, 55, 57, 59, 60", "Bass Default" },
        { MivuMode::chords, "48, 50, 52, 53, 55, 57, 59, 60", "Chords Default" },
        { MivuMode::lead, "60, 62, 64, 67, 69, 72, 74, 76", "Lead Default" },
    };
    for (const auto& d : defaults)
    {
        SCOPED_TRACE (MivuMode::getModeName (d.mode));
        const auto tuning = enginetest::findModeChild (device, MivuProperties::ModeTuningId,
                                                       MivuProperties::TuningModePropertyId, d.mode);
        EXPECT_EQ (tuning.getProperty (MivuProperties::TuningPropertyId).toString(), d.tuning);
        EXPECT_EQ (engine->properties.getPresetName (d.mode), d.presetName);
    }

    const juce::var after[] = { device.getProperty ("midiMode"), device.getProperty ("mobileMidiMode"),
                                device.getProperty ("pitchBendRange"), device.getProperty ("speakerEnable"),
                                device.getProperty ("autoPowerDown"), device.getProperty ("vibration"),
                                device.getProperty ("metronomeMode") };
    for (size_t i = 0; i < std::size (after); ++i)
        EXPECT_EQ (after[i], untouched[i]) << i;
}

TEST_F (ReadBack, DefaultTuningsPerMode)
{
    struct Case { int mode; const char* tuning; };
    const Case cases[] = {
        { MivuMode::drums, "36, 38, 42, 49, 43, 45, 70, 51" },
        { MivuMode::bass, "48, 50, 52, 53, 55, 57, 59, 60" },
        { MivuMode::chords, "48, 50, 52, 53, 55, 57, 59, 60" },
        { MivuMode::lead, "60, 62, 64, 67, 69, 72, 74, 76" },
        { MivuMode::mixer, "" },
        { MivuMode::noMode, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Mivu::getDefaultTuning ((MivuMode::ModeId) c.mode), c.tuning) << c.mode;
}

TEST_F (ReadBack, EveryConnectionEndsWithTheInterfaceLockAsTheApplicationHoldsIt)
{
    connect ([] (const Bytes& command) { return command[0] == 3 ? Bytes { 1, 0, 0 } : Bytes { 2, command[1], command[2], command[3], 1 }; });
    // Polling runs, as in the application; the connection's lock must leave it so.
    engine->pollingEnabled = true;

    const auto lockWrites = [this] (juce::uint8 value)
    {
        std::vector<size_t> at;
        const auto writes = serial->getWrites();
        for (size_t i = 0; i < writes.size(); ++i)
            if (writes[i].payload == Bytes { 3, 1, 0, 14, value })
                at.push_back (i);
        return at;
    };
    const auto lastReadBackGet = [this]
    {
        const auto writes = serial->getWrites();
        size_t last = 0;
        for (size_t i = 0; i < writes.size(); ++i)
            if (writes[i].payload == Bytes { 2, 3, 0, 25 })
                last = i;
        return last;
    };

    // Unlocked, though "deviceUiLock" never changed; after the read-back,
    // and without pausing the polls as a transfer's lock does.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return readBackDone() && lockWrites (0).size() == 1; }, 5000));
    EXPECT_GT (lockWrites (0)[0], lastReadBackGet());
    EXPECT_TRUE (engine->pollingEnabled.load());

    // A transfer that holds the lock when the device says hello again: the
    // device is told it is locked, once by the transfer and once more after
    // the read-back.
    runtimeRoot.getChildWithName ("Mivu").setProperty ("deviceUiLock", true, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return lockWrites (1).size() == 1; }, 5000));
    engine->queueRequestSystemInfo();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return lockWrites (1).size() == 2; }, 5000));
    EXPECT_GT (lockWrites (1)[1], lastReadBackGet());
    EXPECT_EQ (lockWrites (0).size(), 1u);
}
