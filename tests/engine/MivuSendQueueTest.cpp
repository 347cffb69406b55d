#include "tests/engine/EngineFixture.h"

#include <thread>

using enginetest::EngineFixture;
using Action = Mivu::SendQueueAction;

namespace
{
    std::vector<juce::uint8> setPayload (juce::uint8 group, juce::uint16 id, juce::uint8 value)
    {
        return { 3, group, (juce::uint8) (id >> 8), (juce::uint8) (id & 0xFF), value };
    }
}

class MivuSendQueue : public EngineFixture {};

TEST_F (MivuSendQueue, SequenceNumbersRunToTwoHundredFiftyFourThenWrapAndAnswersEndEachCommand)
{
    startConnected();
    serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->injectAck (w.sequenceNumber); };

    std::atomic<int> failures { 0 };
    const int count = 258;
    for (int i = 0; i < count; ++i)
        engine->queueCommand ("queueTempoCommand", 3, 7, 7, { (juce::uint8) i }, [&] { ++failures; },
                              Mivu::manuallyQueued);

    ASSERT_TRUE (waitForWrites (*serial, (size_t) count, 20000));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! engine->sendEventBusy; }, 5000));

    const auto writes = serial->getWrites();
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ (writes[(size_t) i].sequenceNumber, i % 255) << "frame " << i;
        EXPECT_EQ (writes[(size_t) i].payload, (std::vector<juce::uint8> { 3, 7, 0, 7, (juce::uint8) i }));
        EXPECT_TRUE (writes[(size_t) i].expectResponse);
    }

    EXPECT_EQ (failures.load(), 0);
    EXPECT_TRUE (logger.linesContaining ("incorrect ack").isEmpty());
}

TEST_F (MivuSendQueue, AnAnswerHandledBeforeWriteReturnsIsMatchedToItsOwnFrame)
{
    startConnected();

    // The device answers so fast that the engine handles the answer while the
    // frame's write has not yet returned.
    serial->onWrite = [this] (const FakeQuorComm::Write& w)
    {
        serial->injectAck (w.sequenceNumber);
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            const auto responses = serial->getResponses();
            if (std::find (responses.begin(), responses.end(), w.sequenceNumber) != responses.end())
                break;
            std::this_thread::yield();
        }
    };

    std::atomic<int> failures { 0 };
    for (int i = 0; i < 4; ++i)
        engine->queueCommand ("queueScaleIndex", 3, 3, 19, { 1 }, [&] { ++failures; }, Mivu::manuallyQueued);

    ASSERT_TRUE (waitForWrites (*serial, 4));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! engine->sendEventBusy; }, 5000));
    EXPECT_EQ (failures.load(), 0);
    EXPECT_TRUE (logger.linesContaining ("incorrect ack").isEmpty());
}

TEST_F (MivuSendQueue, AcknowledgementsAgainstTheCommandInFlight)
{
    startConnected();

    struct Case
    {
        const char* what;
        int sequenceOffset;        // of the acknowledgement, from the frame's number
        juce::uint16 error;
        Action outcome;            // send alone: still in flight
        const char* logText;       // expected in the log ("" for none)
    };

    const Case cases[] = {
        { "matching, no error", 0, 0, Action::done_success, "" },
        { "matching with error", 0, 0x0102, Action::done_error,
          "[comms error: (case matching with error) received ack with error (102) ]" },
        { "earlier", -1, 0, Action::send,
          "Mivu::parseCommandAck - received earlier ack. expected (%n), received: %m - error code: 0- > continuing to wait for correct response" },
        { "later", 1, 5, Action::done_error,
          "Mivu::parseCommandAck - received incorrect ack. expected (%n), received: %m - error code: 5" },
    };

    // A first command, so that every case has a lower number to answer with.
    engine->addToSendQueue ([e = engine.get()] (Action a)
    {
        if (a == Action::send)
            e->sendCommandPayload (setPayload (1, 14, 0), true, true, static_cast<CommsSignatureVersion> (0));
    }, "warm-up", Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
    ASSERT_TRUE (waitForWrites (*serial, 1));
    serial->injectAck (0);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! engine->sendEventBusy; }, 5000));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto recorder = std::make_shared<Recorder>();
        const auto before = serial->numWrites();
        engine->addToSendQueue (recordingAction (recorder, setPayload (7, 2, 1)),
                                juce::String ("case ") + c.what, Mivu::QueuePlacement::back,
                                static_cast<CommsSignatureVersion> (0));
        ASSERT_TRUE (waitForWrites (*serial, before + 1));

        const auto n = serial->getWrites().back().sequenceNumber;
        const auto m = (juce::uint8) (n + c.sequenceOffset);
        serial->injectAck (m, c.error);

        const auto expectedLog = juce::String (c.logText).replace ("%n", juce::String (n)).replace ("%m", juce::String (m));

        if (c.outcome == Action::send)
        {
            ASSERT_TRUE (mivutest::pumpUntil ([&] { return logger.linesContaining (expectedLog).size() == 1; }, 5000));
            EXPECT_EQ (recorder->get(), std::vector<Action> { Action::send });
            EXPECT_TRUE (engine->sendEventBusy);

            // The right answer still ends it.
            serial->injectAck (n);
            ASSERT_TRUE (mivutest::pumpUntil ([&] { return recorder->get().size() == 2; }, 5000));
            EXPECT_EQ (recorder->get().back(), Action::done_success);
        }
        else
        {
            ASSERT_TRUE (mivutest::pumpUntil ([&] { return recorder->get().size() == 2; }, 5000));
            EXPECT_EQ (recorder->get().back(), c.outcome);
            if (*c.logText != 0)
            {
                EXPECT_TRUE (mivutest::pumpUntil ([&] { return logger.linesContaining (expectedLog).size() == 1; }, 5000));
            }
        }

        // The link's resend state is dropped when a command ends.
        EXPECT_TRUE (mivutest::pumpUntil ([&]
        {
            const auto calls = serial->getCalls();
            return ! engine->sendEventBusy && calls[calls.size() - 1] == "reset";
        }, 5000));
    }

    EXPECT_TRUE (MivuProperties::getCommsErrors().contains ("(case matching with error) received ack with error (102)"));
}

TEST_F (MivuSendQueue, LateAnswerForTwoHundredFiftyFourEndsTheCommandNumberedZero)
{
    startConnected();
    serial->sequenceNumber = 254;

    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    engine->addToSendQueue (recordingAction (first, setPayload (7, 2, 1)), "first", Mivu::QueuePlacement::back,
                            static_cast<CommsSignatureVersion> (0));
    engine->addToSendQueue (recordingAction (second, setPayload (7, 2, 5)), "second", Mivu::QueuePlacement::back,
                            static_cast<CommsSignatureVersion> (0));

    ASSERT_TRUE (waitForWrites (*serial, 1));
    EXPECT_EQ (serial->getWrites()[0].sequenceNumber, 254);
    serial->injectAck (254);
    ASSERT_TRUE (waitForWrites (*serial, 2));
    EXPECT_EQ (serial->getWrites()[1].sequenceNumber, 0);

    serial->injectAck (254);   // a duplicate of the first answer
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return second->get().size() == 2; }, 5000));
    EXPECT_EQ (first->get(), (std::vector<Action> { Action::send, Action::done_success }));
    EXPECT_EQ (second->get().back(), Action::done_error);
    EXPECT_EQ (logger.linesContaining ("received incorrect ack. expected (0), received: 254").size(), 1);
}

TEST_F (MivuSendQueue, GetRepliesAgainstTheCommandInFlight)
{
    startConnected();

    struct Case
    {
        const char* what;
        juce::uint8 group;
        juce::uint16 id;
        int sequenceOffset;
        Action outcome;             // send alone: still in flight
        bool linkToldOfAnswer;      // setResponseReceived with the reply's number
    };

    const Case cases[] = {
        { "audio engine reply", 2, 40, 0, Action::done_success, true },
        { "group 5 reply", 5, 1, 0, Action::done_success, false },
        { "unlisted configuration id", 3, 99, 0, Action::done_success, false },
        { "listed configuration id", 3, 12, 0, Action::done_success, true },
        { "later number", 2, 40, 1, Action::done_error, false },
        { "earlier number", 2, 40, -1, Action::send, false },
    };

    // A first command, so that every case has a lower number to answer with.
    auto warmUp = std::make_shared<Recorder>();
    engine->addToSendQueue (recordingAction (warmUp, { 2, 1, 0, 6 }), "warm-up", Mivu::QueuePlacement::back,
                            static_cast<CommsSignatureVersion> (0));
    ASSERT_TRUE (waitForWrites (*serial, 1));
    serial->inject ({ 2, 1, 0, 6, 'x' }, 0);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! engine->sendEventBusy; }, 5000));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto recorder = std::make_shared<Recorder>();
        const auto before = serial->numWrites();
        engine->addToSendQueue (recordingAction (recorder, { 2, c.group, (juce::uint8) (c.id >> 8), (juce::uint8) c.id }),
                                c.what, Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
        ASSERT_TRUE (waitForWrites (*serial, before + 1));

        const auto n = serial->getWrites().back().sequenceNumber;
        const auto m = (juce::uint8) (n + c.sequenceOffset);
        const auto callsBefore = serial->getCalls().size();
        serial->inject ({ 2, c.group, (juce::uint8) (c.id >> 8), (juce::uint8) c.id, 7 }, m);

        // Every reply handled ends with a reset of the link.
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return serial->getCalls().size() > callsBefore; }, 5000));
        const auto newCalls = [&]
        {
            juce::StringArray calls (serial->getCalls());
            calls.removeRange (0, callsBefore);
            return calls;
        };

        if (c.outcome == Action::send)
        {
            EXPECT_EQ (newCalls(), juce::StringArray ("reset"));
            EXPECT_EQ (recorder->get(), std::vector<Action> { Action::send });
            serial->inject ({ 2, c.group, (juce::uint8) (c.id >> 8), (juce::uint8) c.id, 7 }, n);
            ASSERT_TRUE (mivutest::pumpUntil ([&] { return recorder->get().size() == 2; }, 5000));
            EXPECT_EQ (recorder->get().back(), Action::done_success);
        }
        else
        {
            ASSERT_TRUE (mivutest::pumpUntil ([&] { return recorder->get().size() == 2; }, 5000));
            EXPECT_EQ (recorder->get().back(), c.outcome);
            EXPECT_EQ (newCalls().contains ("ack " + juce::String (m)), c.linkToldOfAnswer) << newCalls().joinIntoString (",");
        }

        ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! engine->sendEventBusy; }, 5000));
    }
}

TEST_F (MivuSendQueue, MalformedAnswersLeaveTheCommandWaiting)
{
    startConnected();
    auto recorder = std::make_shared<Recorder>();
    engine->addToSendQueue (recordingAction (recorder, setPayload (7, 2, 1)), "short answers",
                            Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
    ASSERT_TRUE (waitForWrites (*serial, 1));

    serial->inject ({ 1, 0 }, 0);       // acknowledgement without its second error byte
    serial->inject ({ 2, 2 }, 0);       // get reply without its id
    serial->inject ({ 9, 1, 2, 3 }, 0); // unknown type
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return logger.linesContaining ("too short").size() == 2; }, 5000));
    EXPECT_EQ (recorder->get(), std::vector<Action> { Action::send });

    serial->injectAck (0);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return recorder->get().size() == 2; }, 5000));
    EXPECT_EQ (recorder->get().back(), Action::done_success);
}

TEST_F (MivuSendQueue, AnswerWithNothingInFlightIsLoggedAndDropped)
{
    startConnected();
    serial->injectAck (0, 3);
    serial->inject ({ 2, 2, 0, 1 }, 0);

    EXPECT_TRUE (mivutest::pumpUntil ([&]
    {
        return logger.linesContaining ("Mivu::parseCommandAck - payload received with no active send event. expected seqNum (0), received: 0 - error code: 3").size() == 1
            && logger.linesContaining ("Mivu::parseCommandGet - payload received with no active send event").size() == 1;
    }, 5000));
    EXPECT_TRUE (logger.linesContaining ("(Mivu_ParseFuncs) -> Mivu::parseCommand").size() == 2);
}

TEST_F (MivuSendQueue, LateReplyToACommandThatTimedOutIsDropped)
{
    startConnected();
    auto device = runtimeRoot.getChildWithName ("Mivu");
    const juce::String noActiveEvent ("Mivu::parseCommandGet - payload received with no active send event");

    const auto flushMessageThread = []
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        mivutest::pumpUntil ([done] { return done->load(); }, 5000);
    };

    struct Case
    {
        const char* what;
        std::vector<juce::uint8> get;
        std::vector<juce::uint8> lateData;
    };

    // Each get times out on the link; the device's answer comes after that,
    // still carrying the number the engine expects, with nothing in flight.
    const Case cases[] = {
        { "system information", { 2, 1, 0, 1 }, { 9, 9, 9, 0x01, 0x08 } },
        { "blob data", { 2, 1, 0, 16 }, { 0xDE, 0xAD } },
        { "battery level", { 2, 3, 0, 15 }, { 42 } },
        { "tuning", { 2, 3, 0, 8 }, { 1, 2, 3 } },
    };

    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        engine->receivedBlobData = { {} };
    }
    flushMessageThread();   // the connection's own status write
    const auto versionBefore = engine->commsSignatureVersion.load();
    const auto maxPayloadBefore = engine->maxPayload.load();
    const auto deviceBefore = device.createCopy();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto recorder = std::make_shared<Recorder>();
        const auto before = serial->numWrites();
        engine->addToSendQueue (recordingAction (recorder, c.get), c.what, Mivu::QueuePlacement::back,
                                static_cast<CommsSignatureVersion> (0));
        ASSERT_TRUE (waitForWrites (*serial, before + 1));
        const auto n = serial->getWrites().back().sequenceNumber;

        serial->injectStatus (QuorCommStatus::responseTimeout, n);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return recorder->get().size() == 2 && ! engine->sendEventBusy; }, 5000));
        EXPECT_EQ (recorder->get().back(), Action::done_error);

        const auto logged = logger.linesContaining (noActiveEvent).size();
        auto reply = c.get;
        reply.insert (reply.end(), c.lateData.begin(), c.lateData.end());
        serial->inject (reply, n);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return logger.linesContaining (noActiveEvent).size() > logged; }, 5000));
        flushMessageThread();

        // A late hello must not set the frame signature or start a read-back.
        EXPECT_EQ (engine->commsSignatureVersion.load(), versionBefore);
        const juce::ScopedLock sl (engine->sendQueueLock);
        EXPECT_TRUE (engine->sendQueue.empty()) << engine->sendQueue.front().name;
    }

    EXPECT_EQ (engine->maxPayload.load(), maxPayloadBefore);
    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        EXPECT_EQ (engine->receivedBlobData, std::vector<std::vector<juce::uint8>> { {} });
    }
    EXPECT_TRUE (device.isEquivalentTo (deviceBefore)) << device.toXmlString();

    // The next command goes out and its own answer is used.
    serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->inject ({ 2, 3, 0, 15, 77 }, w.sequenceNumber); };
    engine->queueGetCommand (MivuCommands::requestBatteryChargePercent, {});
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return (int) device.getProperty ("batteryChargePercent") == 77; }, 5000));
}

TEST_F (MivuSendQueue, QueueCommandNeedsAConnectionOwnEventsDoNot)
{
    startEngine();
    ASSERT_NE (engine->getDeviceDetectionState(), Mivu::DeviceDetectionState::connected);

    std::atomic<int> failures { 0 };
    engine->queueCommand ("queueSpeakerEnableCommand", 3, 3, 12, { 1 }, [&] { ++failures; }, Mivu::manuallyQueued);
    engine->queueGetCommand ("queueRequestMidiMode", 3, 13, [&] { ++failures; });
    {
        const juce::ScopedLock sl (engine->sendQueueLock);
        EXPECT_TRUE (engine->sendQueue.empty());
    }

    // An own event goes out in any state, with the link reset first and the
    // event marked as sent while disconnected.
    std::atomic<bool> markedDisconnected { false };
    engine->addToSendQueue ([&markedDisconnected, e = engine.get()] (Action a)
    {
        if (a != Action::send)
            return;
        e->sendCommandPayload (setPayload (1, 19, 1), true, true, static_cast<CommsSignatureVersion> (0));
        const juce::ScopedLock sl (e->activeSendEventLock);
        markedDisconnected = e->activeSendEvent.sentWhileDisconnected;
    }, "own", Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));

    ASSERT_TRUE (waitForWrites (*serial, 1));
    EXPECT_EQ (serial->getWrites()[0].payload, setPayload (1, 19, 1));
    EXPECT_EQ (serial->getCalls(), juce::StringArray ({ "reset", "write 0" }));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return markedDisconnected.load(); }, 2000));
    EXPECT_EQ (failures.load(), 0);
}

TEST_F (MivuSendQueue, CommandDequeuedAfterTheConnectionWasLostIsWrittenAfterAReset)
{
    startConnected();
    serial->outputAvailable = false;

    std::atomic<int> failures { 0 };
    engine->queueCommand ("queueVibrationCommand", 3, 3, 29, { 1 }, [&] { ++failures; }, Mivu::manuallyQueued);
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::getList);
    serial->outputAvailable = true;

    ASSERT_TRUE (waitForWrites (*serial, 1));
    EXPECT_EQ (serial->getCalls(), juce::StringArray ({ "reset", "write 0" }));
    EXPECT_EQ (serial->getWrites()[0].payload, setPayload (3, 29, 1));

    // Its failure still runs, and the slot it leaves is clean.
    serial->injectAck (0, 1);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return failures == 1 && ! engine->sendEventBusy; }, 5000));
    const juce::ScopedLock sl (engine->activeSendEventLock);
    EXPECT_FALSE (engine->activeSendEvent.sentWhileDisconnected);
    EXPECT_TRUE (engine->activeSendEvent.name.isEmpty());
}

TEST_F (MivuSendQueue, FrontPlacementGoesNextBackPlacementWaitsItsTurn)
{
    startEngine();
    serial->outputAvailable = false;
    serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->injectAck (w.sequenceNumber); };

    auto recorder = std::make_shared<Recorder>();
    engine->addToSendQueue (recordingAction (recorder, setPayload (7, 2, 'A')), "A", Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
    engine->addToSendQueue (recordingAction (recorder, setPayload (7, 2, 'B')), "B", Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
    engine->addToSendQueue (recordingAction (recorder, setPayload (7, 2, 'C')), "C", Mivu::QueuePlacement::front, static_cast<CommsSignatureVersion> (0));
    serial->outputAvailable = true;

    ASSERT_TRUE (waitForWrites (*serial, 3));
    juce::String order;
    for (auto& w : serial->getWrites())
        order << (juce::juce_wchar) w.payload.back();
    EXPECT_EQ (order, "CAB");
}

TEST_F (MivuSendQueue, SetOfAPolledValueMarksOnlyTheFastPollEntry)
{
    startConnected();
    serial->outputAvailable = false;

    engine->queueCommand ("queueActiveMode", 3, 1, 3, { 1 }, {}, Mivu::notManuallyQueued);
    engine->queueCommand ("queueSomething", 3, 3, 15, { 1 }, {}, Mivu::notManuallyQueued);

    EXPECT_TRUE (engine->highPriorityPolls[0].setPending);
    EXPECT_EQ (engine->highPriorityPolls[0].lastSetMs.load(), 0u);
    for (auto& entry : engine->lowPriorityPolls)
        EXPECT_FALSE (entry.setPending) << (int) entry.group << "/" << entry.id;
    for (size_t i = 1; i < engine->highPriorityPolls.size(); ++i)
        EXPECT_FALSE (engine->highPriorityPolls[i].setPending);

    serial->outputAvailable = true;
    ASSERT_TRUE (waitForWrites (*serial, 1));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return engine->highPriorityPolls[0].lastSetMs.load() != 0; }, 2000));
}

TEST_F (MivuSendQueue, ResetActiveSendEventClearsTheSlotWithoutRunningIt)
{
    startConnected();
    auto recorder = std::make_shared<Recorder>();
    engine->addToSendQueue (recordingAction (recorder, setPayload (7, 2, 1)), "cleared", Mivu::QueuePlacement::back,
                            static_cast<CommsSignatureVersion> (0));
    auto next = std::make_shared<Recorder>();
    engine->addToSendQueue (recordingAction (next, setPayload (7, 2, 2)), "next", Mivu::QueuePlacement::back,
                            static_cast<CommsSignatureVersion> (0));
    ASSERT_TRUE (waitForWrites (*serial, 1));

    engine->resetActiveSendEvent();
    ASSERT_TRUE (waitForWrites (*serial, 2));
    EXPECT_EQ (recorder->get(), std::vector<Action> { Action::send });

    const juce::ScopedLock sl (engine->activeSendEventLock);
    EXPECT_EQ (engine->activeSendEvent.name, "next");
}

TEST_F (MivuSendQueue, PerModeCommandsCarryTheirModesIdAndMixerGetsNone)
{
    startConnected();
    serial->onWrite = [this] (const FakeQuorComm::Write& w) { serial->injectAck (w.sequenceNumber); };

    struct Case { const MivuCommand& command; int mode; juce::uint16 id; };
    const Case cases[] = {
        { MivuCommands::requestTuning, MivuMode::drums, 11 },
        { MivuCommands::requestTuning, MivuMode::lead, 8 },
        { MivuCommands::requestTuning, MivuMode::mixer, 0xFFFF },
        { MivuCommands::modeTuning, MivuMode::bass, 10 },
        { MivuCommands::requestPresetName, MivuMode::chords, 26 },
        { MivuCommands::presetName, MivuMode::noMode, 0xFFFF },
        { MivuCommands::presetName, MivuMode::mixer, 0xFFFF },
        { MivuCommands::tempoCommand, MivuMode::mixer, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.command.name) + " mode " + juce::String (c.mode));
        const auto before = serial->numWrites();
        const std::vector<juce::uint8> data = c.command.type == MivuCommands::set ? std::vector<juce::uint8> { 1 }
                                                                                   : std::vector<juce::uint8> {};
        engine->queueCommand (c.command, data, {}, Mivu::manuallyQueued, c.mode);
        ASSERT_TRUE (waitForWrites (*serial, before + 1));

        auto expected = std::vector<juce::uint8> { c.command.type, c.command.group, (juce::uint8) (c.id >> 8), (juce::uint8) (c.id & 0xFF) };
        expected.insert (expected.end(), data.begin(), data.end());
        EXPECT_EQ (serial->getWrites().back().payload, expected);
    }
}
