#include "tests/engine/EngineFixture.h"

using enginetest::EngineFixture;

namespace
{
    using Bytes = std::vector<juce::uint8>;
    const Bytes tempoPoll { 2, 7, 0, 7 };
}

// Polling over the fake serial link, connected, with a device that answers
// every get at once except the tempo poll, which the test handles itself.
class Polling : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        serial->onWrite = [this] (const FakeQuorComm::Write& w)
        {
            if (w.payload == tempoPoll)
            {
                ++tempoPolls;
                return;
            }
            ++otherPolls;
            if (w.payload.size() >= 4)
                serial->inject ({ 2, w.payload[1], w.payload[2], w.payload[3], 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0 }, w.sequenceNumber);
        };
        startConnected();
        // A connection-status write may resume polling; each test starts it.
        mivutest::pumpFor (20);
        engine->pollingEnabled = false;
    }

    void TearDown() override
    {
        engine.reset();   // the device above counts into this fixture
        EngineFixture::TearDown();
    }

    int queuedCount (const juce::String& name)
    {
        const juce::ScopedLock sl (engine->sendQueueLock);
        int n = 0;
        for (auto& event : engine->sendQueue)
            n += event.name == name ? 1 : 0;
        return n;
    }

    std::atomic<int> tempoPolls { 0 };
    std::atomic<int> otherPolls { 0 };
};

TEST_F (Polling, UnansweredTempoPollIsNotAskedAgainWhileItWaits)
{
    engine->pollingEnabled = true;
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return tempoPolls >= 1; }, 3000));

    // The tempo poll holds the link; a second of ticks later the other polls
    // wait once each behind it and no second tempo poll has been queued.
    mivutest::pumpFor (1000);
    EXPECT_EQ (tempoPolls.load(), 1);
    EXPECT_TRUE (engine->tempoInFlight);
    EXPECT_EQ (queuedCount ("queuePollTempo"), 0);
    for (auto* name : { "queueGetActiveMode", "queueRequestTransportState", "queueRequestLooperCrcs",
                        "queueRequestBatteryChargePercent", "queueRequestAnyEventsInLooper" })
        EXPECT_LE (queuedCount (name), 1) << name;
}

TEST_F (Polling, TempoPollDroppedWithoutAnAnswerResumes)
{
    engine->pollingEnabled = true;
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return tempoPolls >= 1; }, 3000));

    // The MIDI link gives up on a command by dropping it: the action is never
    // called. The poll must come back rather than stop for the connection.
    for (int round = 2; round <= 3; ++round)
    {
        ASSERT_TRUE (mivutest::pumpUntil ([this]
        {
            const juce::ScopedLock sl (engine->activeSendEventLock);
            return engine->activeSendEvent.name == "queuePollTempo";
        }, 3000));
        engine->resetActiveSendEvent();
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return tempoPolls >= round; }, 3000)) << "round " << round;
    }
}

TEST_F (Polling, PollQueuedWhileDisconnectedFreesItsFlag)
{
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::getList);
    engine->tempoInFlight = true;
    engine->queuePollCommand (MivuCommands::pollTempo, &engine->tempoInFlight);
    EXPECT_FALSE (engine->tempoInFlight);
    EXPECT_EQ (queuedCount ("queuePollTempo"), 0);
}

TEST_F (Polling, PollListsHoldTheirCommandsInOrder)
{
    struct Row { const char* name; int group; int id; std::atomic<bool>* flag; };
    const std::vector<Row> fast {
        { "queueGetActiveMode", 1, 3, &engine->activeModeInFlight },
        { "queueRequestTransportState", 7, 1, &engine->transportStateInFlight },
        { "queuePollTempo", 7, 7, &engine->tempoInFlight },
        { "queueRequestLooperCrcs", 3, 20, &engine->looperCrcsInFlight },
    };
    const std::vector<Row> slow {
        { "queueRequestBatteryChargePercent", 3, 15, &engine->batteryInFlight },
        { "queueRequestAnyEventsInLooper", 7, 8, &engine->anyEventsInLooperInFlight },
    };

    serial->outputAvailable = false;   // keep the polls in the queue to read their names
    for (auto [list, rows] : { std::pair (&engine->highPriorityPolls, &fast), std::pair (&engine->lowPriorityPolls, &slow) })
    {
        ASSERT_EQ (list->size(), rows->size());
        for (size_t i = 0; i < rows->size(); ++i)
        {
            auto& entry = (*list)[i];
            const auto& row = (*rows)[i];
            SCOPED_TRACE (row.name);
            EXPECT_EQ (entry.group, row.group);
            EXPECT_EQ (entry.id, row.id);
            EXPECT_EQ (entry.inFlight, row.flag);
            EXPECT_FALSE (entry.setPending);
            EXPECT_EQ (entry.lastSetMs.load(), 0u);

            entry.poll();
            EXPECT_EQ (queuedCount (row.name), 1);
        }
    }
}
