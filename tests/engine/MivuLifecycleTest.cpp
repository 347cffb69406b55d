#include "tests/engine/EngineFixture.h"

#include "link/QuorCommMidi.h"
#include "link/QuorCommSerial.h"

using enginetest::EngineFixture;
using Action = Mivu::SendQueueAction;

class MivuLifecycle : public EngineFixture {};

TEST_F (MivuLifecycle, InitFindsExistingDeviceTreesAndAddsNoSecondCopy)
{
    MivuProperties existing;
    existing.init (runtimeRoot, true);
    MivuRuntimeProperties existingRuntime;
    existingRuntime.init (runtimeRoot, true);
    const auto children = runtimeRoot.getNumChildren();

    startEngine();

    EXPECT_EQ (runtimeRoot.getNumChildren(), children);
    EXPECT_EQ (engine->properties.getValueTree(), existing.getValueTree());
    EXPECT_EQ (engine->runtimeProperties.getValueTree(), existingRuntime.getValueTree());
    EXPECT_EQ (engine->runtimeRoot, runtimeRoot);
}

TEST_F (MivuLifecycle, InitCreatesTheDeviceTreesAndStartsTheWorkers)
{
    startEngine();

    EXPECT_TRUE (runtimeRoot.getChildWithName ("Mivu").isValid());
    EXPECT_TRUE (runtimeRoot.getChildWithName ("MivuRuntime").isValid());
    EXPECT_TRUE (engine->detectionEnabled);
    EXPECT_EQ (engine->detectionPassIntervalMs.load(), 250);
    EXPECT_EQ (engine->stallWatchdog.timeoutMs.load(), 5000);

    for (auto* thread : { (juce::Thread*) &engine->dequeueThread, (juce::Thread*) &engine->commsEventThread,
                          (juce::Thread*) &engine->deviceDetectionThread, (juce::Thread*) &engine->dfuCheckThread })
        EXPECT_TRUE (thread->isThreadRunning()) << thread->getThreadName();

    EXPECT_EQ (engine->dequeueThread.getThreadName(), "dequeueThread");
    EXPECT_EQ (engine->commsEventThread.getThreadName(), "commsEventThread");
    EXPECT_EQ (engine->deviceDetectionThread.getThreadName(), "deviceDetectionThread");
    EXPECT_EQ (engine->dfuCheckThread.getThreadName(), "DfuCheckThread");
    EXPECT_TRUE (engine->highPriorityPollTimer.isTimerRunning());
    EXPECT_EQ (engine->highPriorityPollTimer.getTimerInterval(), 125);
    EXPECT_TRUE (engine->lowPriorityPollTimer.isTimerRunning());
    EXPECT_EQ (engine->lowPriorityPollTimer.getTimerInterval(), 1000);
}

TEST_F (MivuLifecycle, StoredConnectionChoosesTheRequestedLink)
{
    struct Case { const char* stored; bool midiRequested; };
    const Case cases[] = {
        { "MidiCommType", true },
        { "SerialCommType", false },
        { "NoneCommType", false },
        { nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "missing");
        TearDown();
        SetUp();
        settingsRoot = juce::ValueTree ("MivuApp");
        juce::ValueTree app ("MivuAppProperties");
        if (c.stored != nullptr)
            app.setProperty ("commType", c.stored, nullptr);
        settingsRoot.appendChild (app, nullptr);

        startEngine();
        EXPECT_EQ (engine->requestedComm.load(), c.midiRequested ? (QuorComm*) midi : (QuorComm*) serial);
        // The first detection pass makes the requested link the active one.
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return engine->activeComm.load() == engine->requestedComm.load(); }, 5000));
    }
}

TEST_F (MivuLifecycle, PayloadsAreHandledOnTheCommsEventThreadInArrivalOrder)
{
    startConnected();

    juce::String threadName;
    std::vector<int> order;
    std::mutex mutex;

    // Events queued directly and payloads from the link share one queue.
    engine->queueCommsEvent ([&]
    {
        std::lock_guard<std::mutex> l (mutex);
        threadName = juce::Thread::getCurrentThread()->getThreadName();
        order.push_back (1);
    });
    serial->injectAck (7);
    engine->queueCommsEvent ([&] { std::lock_guard<std::mutex> l (mutex); order.push_back (2); });

    ASSERT_TRUE (mivutest::pumpUntil ([&] { std::lock_guard<std::mutex> l (mutex); return order.size() == 2; }, 5000));
    EXPECT_EQ (threadName, "commsEventThread");
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (serial->getResponses(), std::vector<juce::uint8> { 7 });
}

TEST_F (MivuLifecycle, DestroyingWithACommandInFlightRunsNoActionAndReturnsPromptly)
{
    startConnected();
    auto device = runtimeRoot.getChildWithName ("Mivu");
    // The connected status is posted; let it land before the teardown race.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return (int) device.getProperty ("connectedStatus") == 1; }, 2000));

    auto inFlight = std::make_shared<Recorder>();
    auto waiting = std::make_shared<Recorder>();
    engine->addToSendQueue (recordingAction (inFlight, { 3, 7, 0, 2, 1 }), "in flight", Mivu::QueuePlacement::back,
                            static_cast<CommsSignatureVersion> (0));
    engine->addToSendQueue (recordingAction (waiting, { 3, 7, 0, 2, 2 }), "waiting", Mivu::QueuePlacement::back,
                            static_cast<CommsSignatureVersion> (0));
    ASSERT_TRUE (waitForWrites (*serial, 1));

    // An answer that is still queued for the comms-event thread, and results
    // posted for the message thread, must not run against a destroyed engine.
    auto* commsThread = &engine->commsEventThread;
    engine->queueCommsEvent ([commsThread]
    {
        while (! commsThread->threadShouldExit())
            juce::Thread::sleep (1);
    });
    serial->injectAck (0);
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::getList);
    engine->reportCriticalCommsError ("posted before teardown");

    ASSERT_EQ ((int) device.getProperty ("connectedStatus"), 1);
    const auto criticalReports = MivuProperties::getCriticalCommsErrors().size();

    const auto start = juce::Time::getMillisecondCounter();
    engine.reset();
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    mivutest::pumpFor (50);
    EXPECT_EQ ((int) device.getProperty ("connectedStatus"), 1) << "a status write posted before teardown ran after it";
    EXPECT_EQ (MivuProperties::getCriticalCommsErrors().size(), criticalReports);
    EXPECT_EQ (inFlight->get(), std::vector<Action> { Action::send });
    EXPECT_TRUE (waiting->get().empty());
    EXPECT_LT (elapsed, 5000u) << "each worker is given at most 5000 ms to stop";
}

TEST_F (MivuLifecycle, DestroyingBeforeInitIsClean)
{
    engine.reset();
    SUCCEED();
}

TEST (MivuApplicationLinks, BuiltWithTheEngineAndSetUpByInit)
{
    juce::ValueTree settingsRoot ("MivuApp");
    juce::ValueTree runtimeRoot ("Runtime");

    auto engine = std::make_unique<Mivu>();
    ASSERT_NE (engine->getSerialLink(), nullptr);
    ASSERT_NE (engine->getMidiLink(), nullptr);
    EXPECT_EQ (engine->deviceName, "Mivu");
    EXPECT_EQ (engine->serialComm->commType, serialCommType);
    EXPECT_EQ (engine->midiComm->commType, midiCommType);
    EXPECT_EQ (engine->activeComm.load(), engine->serialComm.get());
    EXPECT_EQ (engine->getMidiLink()->maxResends, 5);

    engine->init (settingsRoot, runtimeRoot);
    EXPECT_EQ (engine->getMidiLink()->acceptedPortNames, juce::StringArray ({ "Quorvent Mivu", "Veskal" }));
    EXPECT_TRUE (engine->serialComm->payloadCallback != nullptr);
    EXPECT_TRUE (engine->midiComm->statusCallback != nullptr);

    engine.reset();
    mivutest::pumpFor (10);
}

TEST_F (MivuLifecycle, ConnectionChoiceAndFirmwareUploadReachTheEngine)
{
    settingsRoot.appendChild (juce::ValueTree ("MivuAppProperties"), nullptr);
    startConnected();
    // Only the callbacks move the detection state here: a detection pass that
    // sees the closed link would otherwise race the checks below.
    ASSERT_TRUE (engine->deviceDetectionThread.stopThread (2000));

    // A screen changes the connection through its own settings wrapper.
    MivuAppProperties screen;
    screen.wrap (settingsRoot);
    screen.setCommType (midiCommType);
    EXPECT_EQ (engine->requestedComm.load(), (QuorComm*) midi);
    screen.setCommType (serialCommType);
    EXPECT_EQ (engine->requestedComm.load(), (QuorComm*) serial);

    // The firmware update service pauses detection and closes the link...
    MivuRuntimeProperties updater;
    updater.wrap (runtimeRoot);
    updater.setFirmwareUploadRunning (true);
    EXPECT_FALSE (engine->detectionEnabled);
    EXPECT_TRUE (serial->getCalls().contains ("close"));

    // ...and restarts it when done, unless the device is still connected.
    updater.setFirmwareUploadRunning (false);
    EXPECT_FALSE (engine->detectionEnabled);
    engine->setDeviceDetectionState (Mivu::DeviceDetectionState::waitingForOpenToComplete);
    updater.setFirmwareUploadRunning (true);
    updater.setFirmwareUploadRunning (false);
    EXPECT_TRUE (engine->detectionEnabled);
    EXPECT_EQ (engine->getDeviceDetectionState(), Mivu::DeviceDetectionState::getList);
}
