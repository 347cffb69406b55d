#include "tests/engine/DeviceDetectionFixture.h"

#include "link/QuorCommStatus.h"

#include <functional>

using Action = Mivu::SendQueueAction;

class DeviceDetection : public enginetest::DeviceDetectionFixture
{
protected:
    static int lastIndexOf (const juce::StringArray& calls, const juce::String& call)
    {
        for (int i = calls.size(); --i >= 0;)
            if (calls[i] == call)
                return i;
        return -1;
    }

    // A recorded command whose frame goes out through the active link.
    std::shared_ptr<Recorder> queueRecorded (const juce::String& name)
    {
        auto recorder = std::make_shared<Recorder>();
        engine->addToSendQueue (recordingAction (recorder, { 3, 7, 0, 7, 0x27, 0x10 }), name,
                                Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
        return recorder;
    }

    bool waitForActions (Recorder& recorder, std::vector<Action> expected, int timeoutMs = 5000)
    {
        return mivutest::pumpUntil ([&] { return recorder.get() == expected; }, timeoutMs);
    }
};

TEST_F (DeviceDetection, EachStateWritesItsConnectionStatusAndSetsThePassInterval)
{
    startEngine();
    holdDetection();

    struct Case { State state; int status; int intervalMs; };
    const Case cases[] = {
        { State::connected, 1, 1 },
        { State::getList, 0, 250 },
        { State::deviceInDfuMode, 2, 1 },
        { State::tryCurrentPort, 0, 1 },
        { State::connected, 1, 1 },
        { State::startDfuCheck, 0, 250 },
        { State::waitingForSystemInfo, 0, 1 },
        { State::deviceInDfuMode, 2, 1 },
        { State::idle, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (Mivu::getDeviceDetectionStateName (c.state));
        engine->setDeviceDetectionState (c.state);
        EXPECT_TRUE (waitForStatus (c.status));
        EXPECT_EQ ((int) engine->detectionPassIntervalMs.load(), c.intervalMs);
    }

    // Entering the state it is already in writes nothing, even over a status
    // someone else wrote.
    device().setProperty ("connectedStatus", 7, nullptr);
    engine->setDeviceDetectionState (State::idle);
    mivutest::pumpFor (30);
    EXPECT_EQ (connectedStatus(), 7);
}

TEST_F (DeviceDetection, SerialStatusesMoveTheDetectionOnAsTheLinkReportsThem)
{
    startEngine();
    holdDetection();

    struct Case
    {
        State before;
        QuorCommStatus status;
        State after;
        bool closesTheLink;
        const char* unexpectedIn;  // the state named by an "unexpected" report
    };

    const Case cases[] = {
        { State::getList, openingSuccess, State::getList, true, "DeviceDetectionState::getList" },
        { State::waitingForOpenToComplete, openingFailed, State::tryNextPort, false, nullptr },
        { State::checkDfuMode, openingFailed, State::tryNextPort, false, nullptr },
        { State::waitingForOpenToComplete, closingSuccess, State::tryNextPort, false, nullptr },
        { State::waitingForSystemInfo, closingSuccess, State::tryNextPort, false, nullptr },
        { State::waitingForCommsSwitchClose, closingSuccess, State::openingNewComms, false, nullptr },
        { State::connected, closingSuccess, State::getList, false, nullptr },
        { State::deviceInDfuMode, closingSuccess, State::deviceInDfuMode, false, "DeviceDetectionState::deviceInDfuMode" },
        { State::connected, opening, State::connected, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (Mivu::getDeviceDetectionStateName (c.before) + " + status " + juce::String ((int) c.status));
        engine->setDeviceDetectionState (c.before);
        ASSERT_TRUE (waitForStatus (c.before == State::connected ? 1 : c.before == State::deviceInDfuMode ? 2 : 0));
        const auto closesBefore = serial->getCalls().indexOf ("close") >= 0 ? serial->getCalls().size() : 0;
        const auto reportsBefore = generalErrors();

        serial->injectStatus (c.status);

        if (c.unexpectedIn != nullptr)
        {
            const auto prefix = juce::String ("unexpected : QuorCommStatus::")
                                + (c.status == openingSuccess ? "openingSuccess" : "closingSuccess")
                                + " received while in Device Detection State: ";
            EXPECT_TRUE (waitForGeneralError (prefix + c.unexpectedIn, reportsBefore));
            // The device is shown as gone.
            EXPECT_TRUE (waitForStatus (0));
        }

        EXPECT_TRUE (waitForState (c.after));
        mivutest::pumpFor (20);
        EXPECT_EQ (engine->getDeviceDetectionState(), c.after);

        const auto calls = serial->getCalls();
        const bool closed = calls.indexOf ("close", false, closesBefore) >= 0;
        EXPECT_EQ (closed, c.closesTheLink);
    }
}

TEST_F (DeviceDetection, OpenedPortIsProbedWithBothSignaturesAndClosedWhenNeitherIsAnswered)
{
    startEngine();
    holdDetection();
    engine->setDeviceDetectionState (State::waitingForOpenToComplete);

    serial->injectStatus (openingSuccess);
    ASSERT_TRUE (waitForState (State::waitingForSystemInfo));
    ASSERT_TRUE (waitForWrites (*serial, 1));

    auto writes = serial->getWrites();
    EXPECT_EQ (writes[0].payload, (std::vector<juce::uint8> { 2, 1, 0, 1 }));
    EXPECT_EQ (writes[0].version, version1);

    // The first probe times out with the second still queued: the port stays open.
    serial->injectStatus (responseTimeout, writes[0].sequenceNumber);
    ASSERT_TRUE (waitForWrites (*serial, 2));
    writes = serial->getWrites();
    EXPECT_EQ (writes[1].payload, (std::vector<juce::uint8> { 2, 1, 0, 1 }));
    EXPECT_EQ (writes[1].version, version2);
    EXPECT_FALSE (serial->getCalls().contains ("close"));

    serial->injectStatus (responseTimeout, writes[1].sequenceNumber);
    EXPECT_TRUE (waitForCall (*serial, "close"));
    EXPECT_FALSE (engine->sendEventBusy);

    serial->injectStatus (closingSuccess);
    EXPECT_TRUE (waitForState (State::tryNextPort));
}

TEST_F (DeviceDetection, APortIsClosedHoweverItsLastProbeFails)
{
    // An error acknowledgement or a later sequence number ends the last probe
    // as surely as a time-out: the port must not be left waiting for ever.
    struct Case { const char* name; std::function<void (FakeQuorComm&, juce::uint8)> failLastProbe; };
    const Case cases[] = {
        { "time-out", [] (FakeQuorComm& link, juce::uint8 n) { link.injectStatus (responseTimeout, n); } },
        { "error acknowledgement", [] (FakeQuorComm& link, juce::uint8 n) { link.injectAck (n, 0x1234); } },
        { "acknowledgement of a later frame", [] (FakeQuorComm& link, juce::uint8 n) { link.injectAck ((juce::uint8) (n + 1)); } },
    };

    startEngine();
    holdDetection();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto writesBefore = serial->getWrites().size();
        const auto callsBefore = serial->getCalls().size();

        engine->setDeviceDetectionState (State::waitingForOpenToComplete);
        serial->injectStatus (openingSuccess);
        ASSERT_TRUE (waitForState (State::waitingForSystemInfo));
        ASSERT_TRUE (waitForWrites (*serial, (int) writesBefore + 1));
        serial->injectStatus (responseTimeout, serial->getWrites()[writesBefore].sequenceNumber);
        ASSERT_TRUE (waitForWrites (*serial, (int) writesBefore + 2));

        c.failLastProbe (*serial, serial->getWrites()[writesBefore + 1].sequenceNumber);
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return serial->getCalls().indexOf ("close", false, callsBefore) >= 0; }, 2000));

        serial->injectStatus (closingSuccess);
        EXPECT_TRUE (waitForState (State::tryNextPort));
    }
}

TEST_F (DeviceDetection, LateTimeOutNeverFailsTheCommandSentAfterIt)
{
    startConnected();
    holdDetection();

    auto first = queueRecorded ("first");
    ASSERT_TRUE (waitForWrites (*serial, 1));
    const auto firstNumber = serial->getWrites()[0].sequenceNumber;
    serial->injectAck (firstNumber);
    ASSERT_TRUE (waitForActions (*first, { Action::send, Action::done_success }));

    auto second = queueRecorded ("second");
    ASSERT_TRUE (waitForWrites (*serial, 2));
    const auto secondNumber = serial->getWrites()[1].sequenceNumber;
    ASSERT_NE (firstNumber, secondNumber);

    // The link gives up on the first frame after it was answered.
    serial->injectStatus (responseTimeout, firstNumber);
    mivutest::pumpFor (50);
    EXPECT_EQ (second->get(), std::vector<Action> { Action::send });
    EXPECT_TRUE (engine->sendEventBusy);

    // Its own time-out ends it and frees the slot for the next command.
    serial->injectStatus (responseTimeout, secondNumber);
    EXPECT_TRUE (waitForActions (*second, { Action::send, Action::done_error }));
    auto third = queueRecorded ("third");
    EXPECT_TRUE (waitForWrites (*serial, 3));
    EXPECT_EQ (third->get(), std::vector<Action> { Action::send });
}

TEST_F (DeviceDetection, SixthTimeOutInARowDisconnectsAndAPayloadInBetweenStartsTheCountAgain)
{
    startConnected();
    holdDetection();

    const auto timeOutNext = [this] (size_t writeIndex)
    {
        auto recorder = queueRecorded ("timed out " + juce::String ((int) writeIndex));
        EXPECT_TRUE (waitForWrites (*serial, writeIndex + 1));
        serial->injectStatus (responseTimeout, serial->getWrites()[writeIndex].sequenceNumber);
        return recorder;
    };

    size_t writes = 0;
    for (int i = 0; i < 3; ++i)
    {
        auto r = timeOutNext (writes++);
        EXPECT_TRUE (waitForActions (*r, { Action::send, Action::done_error }));
    }

    // An answer shows the link is alive.
    auto answered = queueRecorded ("answered");
    ASSERT_TRUE (waitForWrites (*serial, ++writes));
    serial->injectAck (serial->getWrites()[writes - 1].sequenceNumber);
    ASSERT_TRUE (waitForActions (*answered, { Action::send, Action::done_success }));

    const auto reportsBefore = criticalErrors();
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        auto r = timeOutNext (writes++);
        EXPECT_TRUE (waitForActions (*r, { Action::send, Action::done_error }));
    }
    EXPECT_FALSE (serial->getCalls().contains ("close"));
    EXPECT_EQ (criticalErrors(), reportsBefore);

    auto sixth = queueRecorded ("sixth");
    auto waiting = queueRecorded ("queued behind the sixth");
    ASSERT_TRUE (waitForWrites (*serial, writes + 1));
    serial->injectStatus (responseTimeout, serial->getWrites()[writes].sequenceNumber);
    EXPECT_TRUE (waitForCriticalError ("USB timeout error, disconnecting", reportsBefore));
    EXPECT_TRUE (waitForCall (*serial, "close"));
    EXPECT_TRUE (waitForStatus (0));
    // The clean-up drops the command in flight and the queue unrun.
    EXPECT_EQ (sixth->get(), std::vector<Action> { Action::send });
    EXPECT_TRUE (waiting->get().empty());
    EXPECT_EQ (engine->consecutiveTimeouts.load(), 0);

    serial->injectStatus (closingSuccess);
    EXPECT_TRUE (waitForState (State::getList));
}

TEST_F (DeviceDetection, DisconnectionClearsTheDeviceAndFinishesTheWorkOfTheDroppedMarkers)
{
    startConnected();
    holdDetection();

    // What a connection leaves behind: fields read back, a command in flight,
    // commands and markers queued behind it with polling paused by a device
    // lock, polls and a set marked, a blob transfer half done.
    auto tree = device();
    tree.setProperty ("firmwareVersion", "1.2.3", nullptr);
    tree.setProperty ("hardwareSerialNumber", "SN0001234", nullptr);
    runtime().setProperty ("serialPortName", "/dev/ttyACM0", nullptr);
    ASSERT_TRUE (waitForStatus (1));

    auto inFlight = queueRecorded ("in flight");
    ASSERT_TRUE (waitForWrites (*serial, 1));
    auto queued = queueRecorded ("queued");
    engine->pollingEnabled = false;
    engine->queueLoadPresetCompleteCallback();
    engine->queuePullSongCompleteCallback();
    engine->queueProgressMessage ("Loading a preset");

    for (auto* polls : { &engine->highPriorityPolls, &engine->lowPriorityPolls })
        for (auto& entry : *polls)
            *entry.inFlight = true;
    engine->highPriorityPolls[0].setPending = true;
    engine->highPriorityPolls[0].lastSetMs = 1234;
    engine->ampVolumeInFlight = true;
    {
        const juce::ScopedLock bl (engine->bulkTransferLock);
        engine->bulkTransferQueue.emplace_back();
        engine->receivedBlobData.push_back ({ 1, 2, 3 });
    }

    const auto presetTrigger = tree.getProperty ("triggerLoadPresetComplete");
    const auto songTrigger = tree.getProperty ("songPullComplete");

    serial->injectStatus (closingSuccess);
    ASSERT_TRUE (waitForState (State::getList));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return tree.getProperty ("firmwareVersion") == juce::var ("-.-.-"); }, 5000));

    EXPECT_EQ (connectedStatus(), 0);
    EXPECT_EQ (tree.getProperty ("hardwareSerialNumber").toString(), "---------");
    EXPECT_EQ (runtime().getProperty ("serialPortName").toString(), "");

    // The markers' work is done: no screen waits for a transfer that is gone.
    EXPECT_TRUE (mivutest::pumpUntil ([&]
    {
        return tree.getProperty ("triggerLoadPresetComplete") != presetTrigger
               && tree.getProperty ("songPullComplete") != songTrigger;
    }, 5000));
    EXPECT_TRUE (engine->pollingEnabled);
    EXPECT_NE (tree.getProperty ("progressMessage").toString(), "Loading a preset");

    EXPECT_EQ (inFlight->get(), std::vector<Action> { Action::send });
    EXPECT_TRUE (queued->get().empty());
    EXPECT_FALSE (engine->sendEventBusy);
    {
        const juce::ScopedLock sl (engine->sendQueueLock);
        EXPECT_TRUE (engine->sendQueue.empty());
    }
    for (auto* polls : { &engine->highPriorityPolls, &engine->lowPriorityPolls })
        for (auto& entry : *polls)
            EXPECT_FALSE (entry.inFlight->load()) << (int) entry.group << "/" << (int) entry.id;
    EXPECT_FALSE (engine->highPriorityPolls[0].setPending);
    EXPECT_EQ (engine->highPriorityPolls[0].lastSetMs.load(), 0u);
    EXPECT_FALSE (engine->ampVolumeInFlight);
    {
        const juce::ScopedLock bl (engine->bulkTransferLock);
        EXPECT_TRUE (engine->bulkTransferQueue.empty());
        EXPECT_TRUE (engine->receivedBlobData.empty());
    }

    // The next connection starts clean: its first command goes out at once.
    engine->setDeviceDetectionState (State::connected);
    auto next = queueRecorded ("next connection");
    EXPECT_TRUE (waitForWrites (*serial, 2));
}

TEST_F (DeviceDetection, PortsAreTriedInTurnAndAnEmptyListLeadsToTheFirmwareModeCheck)
{
    setPorts ({ "/dev/ttyACM0", "/dev/ttyACM1" });
    startEngine();

    // The first pass opens the chosen link, the next lists the ports.
    ASSERT_TRUE (waitForState (State::waitingForOpenToComplete));
    EXPECT_EQ (engine->currentPortIndex.load(), 0);
    EXPECT_TRUE (serial->getCalls().contains ("open"));

    serial->injectStatus (openingFailed);
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        return engine->getDeviceDetectionState() == State::waitingForOpenToComplete && engine->currentPortIndex.load() == 1;
    }, 5000));

    // No port left: the firmware-update-mode check comes next, and with an
    // empty list at once after every listing.
    setPorts ({});
    serial->injectStatus (openingFailed);
    EXPECT_TRUE (waitForState (State::startDfuCheck));
    EXPECT_EQ (connectedStatus(), 0);
    const auto opens = serial->getCalls().joinIntoString (",");
    mivutest::pumpFor (600);
    EXPECT_EQ (serial->getCalls().joinIntoString (","), opens) << "no port to open";
}

TEST_F (DeviceDetection, SwitchingTheConnectionWhileConnectedClosesTheSerialLinkAndOpensMidi)
{
    juce::ValueTree app ("MivuAppProperties");
    app.setProperty ("commType", "SerialCommType", nullptr);
    settingsRoot.appendChild (app, nullptr);
    startConnected();
    auto tree = device();
    tree.setProperty ("firmwareVersion", "1.2.3", nullptr);
    ASSERT_TRUE (waitForStatus (1));

    app.setProperty ("commType", "MidiCommType", nullptr);

    ASSERT_TRUE (waitForState (State::waitingForCommsSwitchClose));
    EXPECT_TRUE (waitForCall (*serial, "close"));
    serial->injectStatus (closingSuccess);

    ASSERT_TRUE (waitForState (State::waitingForOpenToComplete));
    EXPECT_EQ (engine->activeComm.load(), (QuorComm*) midi);
    EXPECT_TRUE (waitForCall (*midi, "open"));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return tree.getProperty ("firmwareVersion") == juce::var ("-.-.-"); }, 5000));
    EXPECT_EQ (tree.getProperty ("hardwareSerialNumber").toString(), "---------");
    EXPECT_EQ (connectedStatus(), 0);

    // The MIDI link found the device's ports.
    midi->injectStatus (openingSuccess);
    EXPECT_TRUE (waitForState (State::waitingForSystemInfo));
    EXPECT_TRUE (waitForWrites (*midi, 1));
}

TEST_F (DeviceDetection, MidiStatusesKeepTheLinkSearchingAndReportTheLegacyFormat)
{
    juce::ValueTree app ("MivuAppProperties");
    app.setProperty ("commType", "MidiCommType", nullptr);
    settingsRoot.appendChild (app, nullptr);
    startEngine();
    ASSERT_TRUE (waitForState (State::waitingForOpenToComplete));
    holdDetection();

    struct Case { State before; QuorCommStatus status; State after; const char* unexpectedIn; };
    const Case cases[] = {
        { State::waitingForOpenToComplete, openingSuccess, State::waitingForSystemInfo, nullptr },
        { State::connected, closingSuccess, State::waitingForOpenToComplete, nullptr },
        { State::waitingForSystemInfo, closingSuccess, State::waitingForOpenToComplete, nullptr },
        { State::waitingForCommsSwitchClose, closingSuccess, State::openingNewComms, nullptr },
        { State::getList, closingSuccess, State::getList, "closingSuccess received while in Device Detection State: DeviceDetectionState::getList" },
        { State::connected, openingSuccess, State::connected, "openingSuccess received while in Device Detection State: DeviceDetectionState::connected" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (Mivu::getDeviceDetectionStateName (c.before) + " + status " + juce::String ((int) c.status));
        engine->setDeviceDetectionState (c.before);
        const auto reportsBefore = generalErrors();
        midi->injectStatus (c.status);

        if (c.unexpectedIn != nullptr)
        {
            EXPECT_TRUE (waitForGeneralError (juce::String ("unexpected : QuorCommStatus::") + c.unexpectedIn, reportsBefore));
        }

        EXPECT_TRUE (waitForState (c.after));
        mivutest::pumpFor (20);
        EXPECT_EQ (engine->getDeviceDetectionState(), c.after);
        EXPECT_FALSE (midi->getCalls().contains ("close")) << "the MIDI link is never closed by its statuses";
    }

    // A time-out drops the command in flight without running its failure.
    engine->setDeviceDetectionState (State::connected);
    auto dropped = std::make_shared<Recorder>();
    // Counted before queueing: the send thread may write the command at once.
    const auto writesBefore = midi->numWrites();
    engine->addToSendQueue (recordingAction (dropped, { 3, 7, 0, 7, 1, 0 }), "dropped", Mivu::QueuePlacement::back,
                            static_cast<CommsSignatureVersion> (0));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return dropped->get() == std::vector<Action> { Action::send }; }, 5000));
    midi->injectStatus (responseTimeout);
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! engine->sendEventBusy; }, 5000));
    EXPECT_EQ (dropped->get(), std::vector<Action> { Action::send });
    EXPECT_GT (midi->numWrites(), writesBefore);

    // A device of the old format: status 4, and the runtime flag announced
    // every time, even when it is already set.
    int legacyNotices = 0;
    MivuRuntimeProperties listener;
    listener.wrap (runtimeRoot);
    listener.onUsingLegacyCommsFormatChange = [&] (bool value) { if (value) ++legacyNotices; };
    listener.startListening();

    for (int expectedNotices = 1; expectedNotices <= 2; ++expectedNotices)
    {
        midi->injectStatus (fallbackReply);
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return legacyNotices == expectedNotices; }, 5000));
        EXPECT_EQ (connectedStatus(), 4);
        EXPECT_TRUE ((bool) runtime().getProperty ("usingLegacyCommsFormat"));
        EXPECT_EQ (engine->getDeviceDetectionState(), State::connected);
    }
}

TEST_F (DeviceDetection, FirmwareUploadPausesDetectionAndItsEndReopensTheLinkInUse)
{
    struct Case { const char* commType; bool midiLink; };
    const Case cases[] = { { "SerialCommType", false }, { "MidiCommType", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commType);
        TearDown();
        SetUp();
        juce::ValueTree app ("MivuAppProperties");
        app.setProperty ("commType", c.commType, nullptr);
        settingsRoot = juce::ValueTree ("MivuApp");
        runtimeRoot = juce::ValueTree ("Runtime");
        settingsRoot.appendChild (app, nullptr);

        startEngine();
        auto& link = c.midiLink ? *midi : *serial;
        if (c.midiLink)
        {
            ASSERT_TRUE (waitForState (State::waitingForOpenToComplete));
        }
        engine->setDeviceDetectionState (State::connected);
        ASSERT_TRUE (waitForStatus (1));

        auto flashing = runtime();
        flashing.setProperty ("firmwareUploadRunning", true, nullptr);
        EXPECT_FALSE (engine->detectionEnabled);
        EXPECT_TRUE (waitForCall (link, "close"));
        link.injectStatus (closingSuccess);
        EXPECT_TRUE (waitForStatus (0));
        mivutest::pumpFor (300);

        // While the device is flashed nothing reopens the link.
        EXPECT_NE (engine->getDeviceDetectionState(), State::connected);
        EXPECT_LT (lastIndexOf (link.getCalls(), "open"), lastIndexOf (link.getCalls(), "close"));

        setPorts ({ "/dev/ttyACM0" });
        flashing.setProperty ("firmwareUploadRunning", false, nullptr);
        EXPECT_TRUE (engine->detectionEnabled);

        // The link closed for the update opens again: the MIDI link to search
        // for the device's ports, the serial link on the port found.
        EXPECT_TRUE (mivutest::pumpUntil ([&]
        {
            const auto calls = link.getCalls();
            return lastIndexOf (calls, "open") > lastIndexOf (calls, "close");
        }, 5000));
        EXPECT_TRUE (waitForState (State::waitingForOpenToComplete));
        link.injectStatus (openingSuccess);
        EXPECT_TRUE (waitForState (State::waitingForSystemInfo));
    }
}
