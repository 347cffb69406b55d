#include "tests/engine/EngineFixture.h"

using enginetest::EngineFixture;

class MivuPollTimer : public EngineFixture
{
protected:
    bool anyFlagSet()
    {
        for (auto* list : { &engine->highPriorityPolls, &engine->lowPriorityPolls })
            for (auto& entry : *list)
                if (entry.inFlight->load())
                    return true;
        return false;
    }
};

TEST_F (MivuPollTimer, TicksPollOnlyWhileConnectedAndEnabled)
{
    startEngine();
    serial->outputAvailable = false;

    struct Case { const char* what; bool connect; bool enable; };
    const Case idle[] = {
        { "not connected", false, true },
        { "connected, polling paused", true, false },
    };

    for (const auto& c : idle)
    {
        SCOPED_TRACE (c.what);
        engine->setDeviceDetectionState (c.connect ? Mivu::DeviceDetectionState::connected
                                                   : Mivu::DeviceDetectionState::getList);
        engine->pollingEnabled = c.enable;
        mivutest::pumpFor (300);
        EXPECT_TRUE (queuedEventNames().isEmpty());
        EXPECT_FALSE (anyFlagSet());
    }

    // Connected and enabled: several fast ticks without an answer queue each
    // fast poll once; the slow list follows at its own period.
    engine->pollingEnabled = true;
    const juce::StringArray fast { "queueGetActiveMode", "queueRequestTransportState", "queuePollTempo", "queueRequestLooperCrcs" };
    const juce::StringArray slow { "queueRequestBatteryChargePercent", "queueRequestAnyEventsInLooper" };

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return queuedEventNames().size() >= fast.size() + slow.size(); }, 3000));
    mivutest::pumpFor (300);

    auto names = queuedEventNames();
    for (auto& name : fast)
        EXPECT_EQ (names.indexOf (name, false, names.indexOf (name) + 1), -1) << name << " queued twice";
    juce::StringArray expected (fast);
    expected.addArray (slow);
    names.sort (false);
    expected.sort (false);
    EXPECT_EQ (names, expected);
}

TEST_F (MivuPollTimer, FailedPollIsAskedAgainAtALaterTick)
{
    startConnected();

    // The device refuses every tempo poll and answers everything else.
    std::atomic<int> tempoPolls { 0 };
    serial->onWrite = [&] (const FakeQuorComm::Write& w)
    {
        const bool tempo = w.payload == std::vector<juce::uint8> { 2, 7, 0, 7 };
        if (tempo)
        {
            ++tempoPolls;
            serial->injectAck (w.sequenceNumber, 1);
        }
        else
            serial->inject ({ 2, w.payload[1], w.payload[2], w.payload[3], 0, 0, 0, 0 }, w.sequenceNumber);
    };

    engine->pollingEnabled = true;
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return tempoPolls >= 3; }, 5000));
    engine.reset();   // the device script refers to this test's counter
}
