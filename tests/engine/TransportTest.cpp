#include "tests/engine/EngineFixture.h"

#include "platform/SerialPortLister.h"

using enginetest::EngineFixture;
using Bytes = std::vector<juce::uint8>;

// Transport, device lock, restart, firmware mode and the queue markers, over
// the fake link: the test plays the device and answers by hand.
class Transport : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        startEngine();
        writer.wrap (runtimeRoot);
        writer.setOnlyNotifyOnChange (false);
        observer.wrap (runtimeRoot);
        observer.startListening();
    }

    void TearDown() override
    {
        observer.onLoadPresetComplete = nullptr;
        observer.onLoadSongComplete = nullptr;
        observer.onPresetPullComplete = nullptr;
        observer.onSongPullComplete = nullptr;
        observer.onProgressMessageChange = nullptr;
        observer.onConnectionStatusChange = nullptr;
        EngineFixture::TearDown();
    }

    // The queued events' names, joined by ", ".
    std::string queuedNames() { return queuedEventNames().joinIntoString (", ").toStdString(); }

    bool idle() { return sendQueueIdle(); }

    MivuProperties writer;     // a component writing requests
    MivuProperties observer;   // a component waiting for the triggers
};

TEST_F (Transport, AMarkerComesDueOnlyAfterEveryEarlierCommandIsAnsweredAndResumesPolling)
{
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);

    using P = MivuProperties;
    struct Case
    {
        const char* what;
        const juce::Identifier& marker;
        std::function<void (std::function<void()>)> observe;
        bool resumesPolling;
    };

    const Case cases[] = {
        { "load preset", P::QueueLoadPresetCompletePropertyId,
          [this] (std::function<void()> f) { observer.onLoadPresetComplete = f; }, true },
        { "load song", P::QueueLoadSongCompletePropertyId,
          [this] (std::function<void()> f) { observer.onLoadSongComplete = f; }, true },
        { "pull preset", P::QueuePullPresetCompletePropertyId,
          [this] (std::function<void()> f) { observer.onPresetPullComplete = f; }, true },
        { "pull song", P::QueuePullSongCompletePropertyId,
          [this] (std::function<void()> f) { observer.onSongPullComplete = f; }, true },
        { "progress message", P::QueueProgressMessageId,
          [this] (std::function<void()> f) { observer.onProgressMessageChange = [f] (juce::String) { f(); }; }, false },
    };

    // The test answers the first ten frames of each case by hand, the device
    // everything after them.
    std::atomic<bool> deviceAnswers { false };
    serial->onWrite = [this, &deviceAnswers] (const FakeQuorComm::Write& w)
    {
        if (deviceAnswers)
            serial->injectAck (w.sequenceNumber);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        deviceAnswers = false;
        engine->pollingEnabled = false;

        const auto firstWrite = serial->numWrites();
        const auto firstAnswer = serial->getResponses().size();

        // Ten commands, the marker, then one more command behind it.
        for (int i = 0; i < 10; ++i)
            writer.setValue (100.0f + (float) i, P::TempoPropertyId, true);
        if (c.marker == P::QueueProgressMessageId)
            writer.queueProgressMessage (juce::String ("step ") + c.what, true);
        else
            writer.toggleValue (c.marker, true);
        writer.setValue (true, P::VibrationPropertyId, true);

        std::atomic<int> flips { 0 };
        std::atomic<size_t> answersAtFlip { 0 };
        c.observe ([&]
        {
            answersAtFlip = serial->getResponses().size() - firstAnswer;
            ++flips;
        });

        // Answer the ten one at a time.
        for (size_t i = 0; i < 10; ++i)
        {
            ASSERT_TRUE (waitForWrites (*serial, firstWrite + i + 1));
            if (i == 9)
                deviceAnswers = true;
            EXPECT_EQ (flips.load(), 0) << "due before answer " << i + 1;
            serial->injectAck (serial->getWrites()[firstWrite + i].sequenceNumber);
        }

        ASSERT_TRUE (mivutest::pumpUntil ([&] { return flips.load() == 1; }, 5000));
        EXPECT_GE (answersAtFlip.load(), 10u);
        EXPECT_EQ (engine->pollingEnabled.load(), c.resumesPolling);

        // The marker sent nothing and freed the slot: the next command left
        // without any answer to the marker. A marker that resumes polling may
        // let a poll go first, as the poll timer's turn comes.
        const Bytes vibration { 3, 3, 0, 29, 1 };
        ASSERT_TRUE (waitForWrites (*serial, firstWrite + 11));
        if (c.resumesPolling)
            EXPECT_TRUE (mivutest::pumpUntil ([&]
            {
                const auto writes = serial->getWrites();
                for (size_t i = firstWrite + 10; i < writes.size(); ++i)
                    if (writes[i].payload == vibration)
                        return true;
                return false;
            }, 5000));
        else
            EXPECT_EQ (serial->getWrites()[firstWrite + 10].payload, vibration);
        engine->pollingEnabled = false;
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return idle(); }, 5000));
        EXPECT_EQ (flips.load(), 1) << "a marker fires once";
        c.observe (nullptr);
    }

    engine.reset();   // the device script refers to this test's flag

    EXPECT_EQ (observer.getValueTree().getProperty (P::ProgressMessageId).toString(), "step progress message");
}

TEST_F (Transport, TheSameProgressTextTwiceQueuesTwoMarkersThatEachSetIt)
{
    serial->outputAvailable = false;
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);

    std::vector<juce::String> seen;
    observer.onProgressMessageChange = [&] (juce::String text) { seen.push_back (text); };

    writer.queueProgressMessage ("Loading preset", true);
    writer.queueProgressMessage ("Loading preset", true);
    EXPECT_EQ (queuedNames(), "queueProgressMessage, queueProgressMessage");

    serial->outputAvailable = true;
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return seen.size() == 2; }, 5000));
    EXPECT_EQ (juce::StringArray (seen.data(), (int) seen.size()).joinIntoString ("|"), "Loading preset|Loading preset");
    EXPECT_TRUE (serial->getWrites().empty());
}

TEST_F (Transport, EveryLockWritePausesPollingConnectedOrNot)
{
    serial->outputAvailable = false;

    struct Case { const char* what; bool connected; bool lock; bool queued; };
    const Case cases[] = {
        { "lock, connected", true, true, true },
        { "release, connected", true, false, true },
        { "lock, not connected", false, true, false },
        { "release, not connected", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        {
            const juce::ScopedLock sl (engine->sendQueueLock);
            engine->sendQueue.clear();
        }
        engine->setDeviceDetectionState (c.connected ? Mivu::DeviceDetectionState::connected
                                                     : Mivu::DeviceDetectionState::getList);
        engine->pollingEnabled = true;

        writer.setValue (c.lock, MivuProperties::DeviceUiLockPropertyId, true);

        EXPECT_FALSE (engine->pollingEnabled.load());
        EXPECT_EQ (queuedNames(), c.queued ? "queueSetDeviceUiLock" : "");
    }
}

TEST_F (Transport, ADisconnectionBeforeTheMarkersTurnStillEndsTheLoadAndResumesPolling)
{
    SerialPortLister::ScopedOverride noPorts ([] { return juce::StringArray(); });
    serial->outputAvailable = false;
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);
    engine->pollingEnabled = true;

    std::atomic<int> flips { 0 };
    observer.onLoadPresetComplete = [&] { ++flips; };

    writer.setValue (true, MivuProperties::DeviceUiLockPropertyId, true);
    writer.setValue (90.0f, MivuProperties::TempoPropertyId, true);
    writer.setValue (false, MivuProperties::DeviceUiLockPropertyId, true);
    writer.toggleValue (MivuProperties::QueueLoadPresetCompletePropertyId, true);
    ASSERT_FALSE (engine->pollingEnabled.load());

    // The device goes away with the load still queued.
    serial->injectStatus (closingSuccess);

    EXPECT_TRUE (mivutest::pumpUntil ([&] { return flips.load() == 1; }, 5000));
    EXPECT_TRUE (engine->pollingEnabled.load());
    EXPECT_TRUE (serial->getWrites().empty());
}

TEST_F (Transport, ADisconnectionPostsItsStatusBeforeTheDroppedMarkersFire)
{
    SerialPortLister::ScopedOverride noPorts ([] { return juce::StringArray(); });
    serial->outputAvailable = false;
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return observer.getValueTree()[MivuProperties::ConnectionStatusPropertyId].equals (1); }, 5000));

    juce::StringArray heard;
    observer.onConnectionStatusChange = [&] (MivuProperties::ConnectionStatus status) { heard.add ("status " + juce::String ((int) status)); };
    observer.onSongPullComplete = [&] { heard.add ("songPullComplete"); };

    writer.toggleValue (MivuProperties::RequestSongDataPropertyId, true);
    writer.toggleValue (MivuProperties::QueuePullSongCompletePropertyId, true);
    serial->injectStatus (closingSuccess);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return heard.contains ("songPullComplete"); }, 5000));
    EXPECT_EQ (heard.joinIntoString (", "), "status 0, songPullComplete");
}

TEST_F (Transport, OwnEventsQueuedWhileDisconnectedAndHowTheyAreWritten)
{
    serial->outputAvailable = false;
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::getList);

    writer.toggleValue (MivuProperties::TriggerRestartPropertyId, true);
    writer.setValue (5, MivuProperties::TransportCommandPropertyId, true);
    writer.toggleValue (MivuProperties::TriggerEraseSongPropertyId, true);
    writer.toggleValue (MivuProperties::TriggerEraseActiveLoopPropertyId, true);
    ASSERT_EQ (queuedNames(), "queueRestartCommand, queueTransportCommand");

    serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->injectAck (w.sequenceNumber); };
    serial->outputAvailable = true;
    ASSERT_TRUE (waitForWrites (*serial, 2));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return idle(); }, 5000));

    const auto writes = serial->getWrites();
    EXPECT_EQ (writes[0].payload, (Bytes { 3, 1, 0, 19, 1 }));
    EXPECT_EQ (writes[1].payload, (Bytes { 3, 7, 0, 2, 5 }));

    // The restart is written as it stands; the transport command, written
    // while not connected, resets the link first. The answered restart's
    // own end-of-command reset comes between the two.
    const auto calls = serial->getCalls();
    const auto restartWrite = calls.indexOf ("write " + juce::String (writes[0].sequenceNumber));
    const auto transportWrite = calls.indexOf ("write " + juce::String (writes[1].sequenceNumber));
    ASSERT_GE (restartWrite, 0);
    EXPECT_TRUE (restartWrite == 0 || calls[restartWrite - 1] != "reset") << calls.joinIntoString (", ");
    EXPECT_EQ (calls.joinIntoString (", ", restartWrite, transportWrite - restartWrite + 1),
               juce::String ("write %0, ack %0, reset, reset, write %1")
                   .replace ("%0", juce::String (writes[0].sequenceNumber))
                   .replace ("%1", juce::String (writes[1].sequenceNumber)));
}

TEST_F (Transport, FirmwareModeCommandExpectsNoAnswerAndHoldsTheSlot)
{
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);

    writer.toggleValue (MivuProperties::TriggerDfuModePropertyId, true);
    writer.setValue (true, MivuProperties::VibrationPropertyId, true);

    ASSERT_TRUE (waitForWrites (*serial, 1));
    const auto write = serial->getWrites()[0];
    EXPECT_EQ (write.payload, (Bytes { 3, 1, 0, 2 }));
    EXPECT_FALSE (write.expectResponse);

    // Nothing ends it but the link going away; until then the next command waits.
    EXPECT_TRUE (engine->sendEventBusy.load());
    EXPECT_EQ (queuedNames(), "queueVibrationCommand");
}
