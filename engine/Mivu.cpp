#include "engine/Mivu.h"

#include "foundation/DebugLog.h"
#include "link/QuorCommMidi.h"

namespace
{
    constexpr int threadStopTimeoutMs = 5000;
    constexpr juce::int64 stallTimeoutMs = 5000;
    constexpr juce::int64 stallCheckIntervalMs = 1000;
}

//==============================================================================
void Mivu::SendEvent::reset()
{
    action = nullptr;
    id = juce::Uuid();
    name = {};
    signatureVersion = static_cast<CommsSignatureVersion> (0);
}

void Mivu::StallWatchdog::restart() noexcept
{
    lastActivityMs = juce::Time::currentTimeMillis();
    fired = false;
}

juce::String Mivu::getDeviceDetectionStateName (DeviceDetectionState state)
{
    static const char* const names[] = {
        "invalid", "getList", "tryCurrentPort", "waitingForOpenToComplete", "tryNextPort",
        "startDfuCheck", "checkDfuMode", "deviceInDfuMode", "startingCommsSwitch",
        "waitingForCommsSwitchClose", "openingNewComms", "waitingForSystemInfo", "connected", "idle"
    };

    const auto index = static_cast<int> (state);
    if (index < 0 || index >= (int) std::size (names))
        return "UNKNOWN";

    return juce::String ("DeviceDetectionState::") + names[index];
}

//==============================================================================
Mivu::Mivu (std::unique_ptr<QuorComm> serialLink, std::unique_ptr<QuorComm> midiLink)
    : serialComm (std::move (serialLink)), midiComm (std::move (midiLink))
{
    jassert (serialComm != nullptr && midiComm != nullptr);
    deviceName = "Mivu";
    activeComm = serialComm.get();
    requestedComm = serialComm.get();
}

Mivu::~Mivu()
{
    // From here on nothing posted earlier may touch the engine, and the links
    // may still call back while they shut down: their events are dropped.
    shuttingDown = true;
    aliveToken.reset();

    highPriorityPollTimer.stopTimer();
    lowPriorityPollTimer.stopTimer();

    dfuCheckThread.signalThreadShouldExit();
    dfuCheckThread.wakeUp.signal();
    dfuCheckThread.stopThread (threadStopTimeoutMs);

    deviceDetectionThread.stopThread (threadStopTimeoutMs);
    commsEventThread.stopThread (threadStopTimeoutMs);
    dequeueThread.stopThread (threadStopTimeoutMs);

    // A payload event a link's thread is running finishes before anything it
    // uses goes; no other starts, as the engine is shutting down.
    for (;;)
    {
        {
            const juce::ScopedLock sl (commsEventLock);
            if (! commsEventRunning)
                break;
        }
        commsEventFinished.wait (threadStopTimeoutMs);
    }

    // Queued work is dropped without running: destroying an action never calls it.
    {
        const juce::ScopedLock sl (commsEventLock);
        commsEvents.clear();
    }
    {
        const juce::ScopedLock activeLock (activeSendEventLock);
        const juce::ScopedLock queueLock (sendQueueLock);
        activeSendEvent = SendEvent();
        sendEventBusy = false;
        sendQueue.clear();
    }
    {
        const juce::ScopedLock sl (audioEngineSetCommandLock);
        for (auto& part : audioEngineSetCommandData)
            part.clear();
    }

    // The links stop their own threads in their destructors; the engine's
    // members they call back into are all still alive at this point.
    activeComm = nullptr;
    requestedComm = nullptr;
    midiComm.reset();
    serialComm.reset();
}

void Mivu::postToMessageThread (std::function<void()> function) const
{
    auto token = aliveWeak;
    juce::MessageManager::callAsync ([token, f = std::move (function)]
    {
        if (token.lock() != nullptr)
            f();
    });
}

//==============================================================================
void Mivu::init (juce::ValueTree settingsRoot, juce::ValueTree newRuntimeRoot)
{
    runtimeRoot = newRuntimeRoot;

    settingsProperties.wrap (settingsRoot);
    // The latest choice always wins: choosing the active link again cancels a
    // switch that has not happened yet.
    settingsProperties.onCommTypeChange = [this] (CommType type)
    {
        requestedComm = (type == midiCommType ? midiComm.get() : serialComm.get());
        wakeDetection();
    };
    settingsProperties.startListening();

    properties.init (runtimeRoot, true);
    properties.onStartDeviceDetection = [this] { restartDeviceDetection(); };
    initDeviceSettingsCallbacks();
    initTransportCallbacks();
    initContentCallbacks();
    initSynthPatchCallbacks();
    properties.startListening();

    runtimeProperties.init (runtimeRoot, true);
    runtimeProperties.onFirmwareUploadRunningChange = [this] (bool running) { onFirmwareUploadRunningChange (running); };
    runtimeProperties.startListening();

    initPolling();
    initConnectionEvents();
    initComms();

    const auto type = settingsProperties.getCommType();
    if (type != activeComm.load()->commType)
        requestedComm = (type == midiCommType ? midiComm.get() : serialComm.get());

    initTimers();
    initThreads();

    detectionEnabled = true;

    highPriorityPollTimer.startTimer (125);
    lowPriorityPollTimer.startTimer (1000);
    detectionPassIntervalMs = 250;

    dequeueThread.startThread (juce::Thread::Priority::highest);
    commsEventThread.startThread (juce::Thread::Priority::highest);
    deviceDetectionThread.startThread (juce::Thread::Priority::high);
    dfuCheckThread.startThread (juce::Thread::Priority::high);
}

void Mivu::initComms()
{
    // Link threads only copy what they hand over; parsing runs on commsEventThread,
    // or on a link's own reader thread while the comms-event thread has nothing
    // to do, which spares the answer a hand-over.
    auto payloadCallback = [this] (const juce::uint8* data, juce::uint16 length, juce::uint8 sequenceNumber)
    {
        auto copy = std::make_shared<std::vector<juce::uint8>> (data, data + length);
        queueCommsEvent ([this, copy, sequenceNumber]
        {
            parsePayload (copy->data(), (juce::uint16) copy->size(), sequenceNumber);
        }, isLinkReaderThread());
    };

    // A link that takes frames again, or whose status changed, may be what
    // the send and detection threads are blocked on.
    const auto outputAvailable = [this] { dequeueThread.notify(); };

    serialComm->payloadCallback = payloadCallback;
    serialComm->outputAvailableCallback = outputAvailable;
    serialComm->statusCallback = [this] (QuorCommStatus status, juce::uint16 argument)
    {
        queueCommsEvent ([this, status, argument]
        {
            handleSerialStatusUpdate (status, argument);
            linkStatusHandled();
        });
    };

    if (auto* midiLink = getMidiLink())
        midiLink->acceptedPortNames = juce::StringArray ({ "Quorvent Mivu", "Veskal" });
    midiComm->payloadCallback = payloadCallback;
    midiComm->outputAvailableCallback = outputAvailable;
    midiComm->statusCallback = [this] (QuorCommStatus status, juce::uint16 argument)
    {
        queueCommsEvent ([this, status, argument]
        {
            handleMidiStatusUpdate (status, argument);
            linkStatusHandled();
        });
    };
}

void Mivu::linkStatusHandled()
{
    dequeueThread.notify();
    wakeDetection();
}

void Mivu::initTimers()
{
    highPriorityPollTimer.function = [this] { pollPass (highPriorityPolls); };
    lowPriorityPollTimer.function = [this] { pollPass (lowPriorityPolls); };

    stallWatchdog.timeoutMs = stallTimeoutMs;
    stallWatchdog.fireImmediately = false;
}

void Mivu::initThreads()
{
    dequeueThread.function = [this] { dequeueSendCommand(); };
    commsEventThread.function = [this] { dequeueCommsEvent(); };
    deviceDetectionThread.function = [this] { doDeviceDetection(); };
    dfuCheckThread.function = [this] { checkForDfuMode(); };
}

//==============================================================================
bool Mivu::isLinkReaderThread() const
{
    // The engine's own threads and the message thread never parse for a link:
    // a payload handed over from one of them (a link that answers inside its
    // write, a test) waits for the comms-event thread as before.
    const auto* current = juce::Thread::getCurrentThread();

    return current != nullptr && current != &dequeueThread && current != &commsEventThread
           && current != &deviceDetectionThread && current != &dfuCheckThread
           && ! juce::MessageManager::existsAndIsCurrentThread();
}

void Mivu::queueCommsEvent (std::function<void()> event, bool mayRunOnCaller)
{
    if (shuttingDown)
        return;

    bool runHere = false;
    {
        const juce::ScopedLock sl (commsEventLock);

        if (shuttingDown)
            return;

        // Only with nothing waiting and nothing running, so that events still
        // run one at a time and in the order they came.
        if (mayRunOnCaller && commsEvents.empty() && ! commsEventRunning)
            runHere = commsEventRunning = true;
        else
            commsEvents.push_back (std::move (event));
    }

    if (! runHere)
    {
        commsEventThread.notify();
        return;
    }

    event();
    finishCommsEvent();
}

void Mivu::finishCommsEvent()
{
    bool more;
    {
        const juce::ScopedLock sl (commsEventLock);
        commsEventRunning = false;
        more = ! commsEvents.empty();
    }
    commsEventFinished.signal();

    // What came in while it ran waits for the comms-event thread.
    if (more)
        commsEventThread.notify();
}

void Mivu::dequeueCommsEvent()
{
    std::function<void()> event;
    {
        const juce::ScopedLock sl (commsEventLock);
        if (! commsEvents.empty() && ! commsEventRunning)
        {
            event = std::move (commsEvents.front());
            commsEvents.pop_front();
            commsEventRunning = true;
        }
    }

    if (event)
    {
        event();
        finishCommsEvent();
    }
    else
    {
        commsEventThread.wait (-1);   // until an event is queued or the thread is stopped
    }
}

void Mivu::dequeueSendCommand()
{
    // The pass blocks until something it depends on changes: a command is
    // queued, the one in flight ends, the link takes frames again or changes
    // its status, the detection state changes, or the thread is stopped.
    auto* comm = activeComm.load();
    if (comm == nullptr)
    {
        dequeueThread.wait (-1);
        return;
    }

    bool ready = false;
    switch (comm->commType)
    {
        case serialCommType:
            ready = comm->status == QuorCommStatus::openingSuccess
                    && ! sendEventBusy
                    && comm->isOutputAvailable();
            break;

        case midiCommType:
            if (! comm->isOutputAvailable())
            {
                dequeueThread.wait (-1);
                return;
            }
            ready = true;
            break;

        default:
            dequeueThread.wait (-1);
            return;
    }

    if (ready)
    {
        SendEvent toSend;
        bool dequeued = false;
        {
            const juce::ScopedLock activeLock (activeSendEventLock);
            {
                const juce::ScopedLock queueLock (sendQueueLock);
                if (! sendQueue.empty() && ! activeSendEvent.action)
                {
                    sendEventBusy = true;
                    activeSendEvent = std::move (sendQueue.front());
                    sendQueue.pop_front();
                    dequeued = true;
                }
            }

            if (dequeued)
                toSend = activeSendEvent;
        }

        if (dequeued)
        {
            stallWatchdog.restart();
            if (toSend.action)
                toSend.action (SendQueueAction::send);
            return;
        }
    }

    dequeueThread.wait (checkForStall());
}

int Mivu::checkForStall()
{
    if (deviceDetectionState.load() != DeviceDetectionState::connected || stallWatchdog.timeoutMs.load() <= 0)
    {
        stallWatchdog.restart();
        return -1;
    }

    const auto timeoutMs = stallWatchdog.timeoutMs.load();
    auto elapsed = juce::Time::currentTimeMillis() - stallWatchdog.lastActivityMs.load();

    if ((stallWatchdog.fireImmediately && ! stallWatchdog.fired) || elapsed > timeoutMs)
    {
        auto* comm = activeComm.load();
        if (comm != nullptr && comm->commType == midiCommType)
        {
            reportGeneralCommsError ("Comms has stalled");
        }
        else
        {
            reportCriticalCommsError ("Comms has stalled, disconnecting");
            if (comm != nullptr)
                comm->close();
        }

        stallWatchdog.lastActivityMs = juce::Time::currentTimeMillis();
        stallWatchdog.fired = true;
        elapsed = 0;
    }

    // Just past the moment the period runs out, but at least once a second,
    // so that a limit changed meanwhile is soon in force.
    return (int) juce::jlimit ((juce::int64) 1, (juce::int64) stallCheckIntervalMs, timeoutMs - elapsed + 1);
}

//==============================================================================
void Mivu::addToSendQueue (std::function<void (SendQueueAction)> action, juce::String name,
                           QueuePlacement placement, CommsSignatureVersion version)
{
    SendEvent event;
    event.action = std::move (action);
    event.name = std::move (name);
    event.signatureVersion = version;

    {
        const juce::ScopedLock sl (sendQueueLock);
        if (placement == QueuePlacement::front)
            sendQueue.push_front (std::move (event));
        else
            sendQueue.push_back (std::move (event));
    }
    dequeueThread.notify();
}

std::vector<juce::uint8> Mivu::buildCommandPayload (juce::uint8 type, juce::uint8 group, juce::uint16 id,
                                                    const std::vector<juce::uint8>& data)
{
    std::vector<juce::uint8> payload;
    payload.reserve (4 + data.size());
    payload.push_back (type);
    payload.push_back (group);
    payload.push_back ((juce::uint8) (id >> 8));
    payload.push_back ((juce::uint8) (id & 0xFF));
    payload.insert (payload.end(), data.begin(), data.end());
    return payload;
}

void Mivu::sendCommandPayload (const std::vector<juce::uint8>& payload, bool expectResponse,
                               bool withNotConnectedStep, CommsSignatureVersion version)
{
    auto* comm = activeComm.load();
    if (comm == nullptr)
        return;

    if (withNotConnectedStep && deviceDetectionState.load() != DeviceDetectionState::connected)
    {
        {
            const juce::ScopedLock sl (activeSendEventLock);
            activeSendEvent.sentWhileDisconnected = true;
        }
        comm->reset();
    }

    // The expected number is in place before the frame leaves, so an answer
    // that comes back at once is matched against this frame, not the last one.
    const juce::uint8 n = comm->sequenceNumber;
    expectedSequenceNumber = n;
    comm->sequenceNumber = nextSequenceNumber (n);

    const auto frameVersion = static_cast<int> (version) == 0 ? commsSignatureVersion.load() : version;
    comm->write (payload.data(), (juce::uint16) payload.size(), n, expectResponse, frameVersion);
}

void Mivu::queueCommand (const char* name, juce::uint8 type, juce::uint8 group, juce::uint16 id,
                         std::vector<juce::uint8> data, std::function<void()> failure,
                         IsManuallyQueued manual)
{
    if (deviceDetectionState.load() != DeviceDetectionState::connected)
        return;

    if (manual == notManuallyQueued)
    {
        for (auto& entry : highPriorityPolls)
        {
            if (entry.group == group && entry.id == id)
            {
                entry.setPending = true;
                break;
            }
        }
    }

    auto action = [this, type, group, id, data = std::move (data), failure = std::move (failure)] (SendQueueAction a)
    {
        switch (a)
        {
            case SendQueueAction::send:
            {
                sendCommandPayload (buildCommandPayload (type, group, id, data), true, true,
                                    static_cast<CommsSignatureVersion> (0));

                if (type == TYPE_SET)
                {
                    for (auto& entry : highPriorityPolls)
                    {
                        if (entry.group == group && entry.id == id)
                        {
                            if (entry.setPending)
                                entry.lastSetMs = juce::Time::getMillisecondCounter();
                            break;
                        }
                    }
                }
                break;
            }

            case SendQueueAction::done_error:
                if (failure)
                    failure();
                break;

            case SendQueueAction::done_success:
                break;
        }
    };

    addToSendQueue (std::move (action), juce::String (name), QueuePlacement::back,
                    static_cast<CommsSignatureVersion> (0));
}

void Mivu::queueGetCommand (const char* name, juce::uint8 group, juce::uint16 id, std::function<void()> failure)
{
    queueCommand (name, TYPE_GET, group, id, {}, std::move (failure), manuallyQueued);
}

void Mivu::queueCommand (const MivuCommand& command, std::vector<juce::uint8> data, std::function<void()> failure,
                         IsManuallyQueued manual, int mode)
{
    jassert (! command.ownAction && command.idKind != MivuCommand::noId);
    queueCommand (command.name, command.type, command.group, command.getId (mode), std::move (data),
                  std::move (failure), manual);
}

void Mivu::queueGetCommand (const MivuCommand& command, std::function<void()> failure, int mode)
{
    jassert (command.type == TYPE_GET);
    queueCommand (command, {}, std::move (failure), manuallyQueued, mode);
}

void Mivu::resetActiveSendEvent()
{
    const juce::ScopedLock sl (activeSendEventLock);
    if (! sendEventBusy)
        return;

    activeSendEvent.action = nullptr;
    activeSendEvent.id = juce::Uuid::null();
    activeSendEvent.name = {};
    activeSendEvent.sentWhileDisconnected = false;
    activeSendEvent.signatureVersion = static_cast<CommsSignatureVersion> (0);
    sendEventBusy = false;
    dequeueThread.notify();
}

//==============================================================================
void Mivu::reportGeneralCommsError (juce::String message)
{
    DebugLog ("Mivu", "[comms error: " + message + " ]");
    properties.reportCommsError (message, false);
}

void Mivu::reportCriticalCommsError (juce::String message)
{
    DebugLog ("Mivu", "[critical comms error: " + message + " ]");
    properties.reportCriticalCommsError (message, false);
}
