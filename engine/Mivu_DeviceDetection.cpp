#include "engine/Mivu.h"

#include "firmware/DfuUpdaterUtility.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/DebugLog.h"
#include "link/QuorCommSerial.h"
#include "platform/SerialPortLister.h"

#include <cerrno>

// Finding the device, proving that it answers, and keeping "connectedStatus"
// in step with what the engine knows about the link.

namespace
{
    using State = Mivu::DeviceDetectionState;

    int connectionStatusFor (State state)
    {
        switch (state)
        {
            case State::deviceInDfuMode: return MivuProperties::inDfuMode;
            case State::connected:       return MivuProperties::connected;
            default:                     return MivuProperties::disconnected;
        }
    }

    // How many serial response time-outs in a row, with no payload received
    // in between, end the connection.
    constexpr int timeoutsBeforeDisconnect = 6;

    const char* const completionMarkerNames[] = {
        "queueLoadPresetCompleteCallback", "queuePullPresetCompleteCallback",
        "queueLoadSongCompleteCallback", "queuePullSongCompleteCallback"
    };

    bool isCompletionMarker (const juce::String& name)
    {
        for (auto* marker : completionMarkerNames)
            if (name == marker)
                return true;
        return false;
    }
}

//==============================================================================
void Mivu::setDeviceDetectionState (DeviceDetectionState state)
{
    // The status writes are posted in the order the states were entered, so
    // the last one posted is always that of the current state.
    const juce::ScopedLock sl (deviceDetectionStateLock);
    if (deviceDetectionState.exchange (state) == state)
        return;

    deviceDetectionStateEntered (state);
}

bool Mivu::changeDeviceDetectionState (DeviceDetectionState from, DeviceDetectionState to)
{
    if (from == to)
        return true;

    const juce::ScopedLock sl (deviceDetectionStateLock);
    if (! deviceDetectionState.compare_exchange_strong (from, to))
        return false;

    deviceDetectionStateEntered (to);
    return true;
}

void Mivu::deviceDetectionStateEntered (DeviceDetectionState state)
{
    const int target = connectionStatusFor (state);

    // The tree is read and written on the message thread only.
    postToMessageThread ([this, target]
    {
        if ((int) properties.getValueTree().getProperty (MivuProperties::ConnectionStatusPropertyId) != target)
            properties.setValue<int> (target, MivuProperties::ConnectionStatusPropertyId, true);
    });

    detectionPassIntervalMs = (state == State::getList || state == State::startDfuCheck) ? 250 : 1;

    // The send thread's readiness and stall check depend on the state, and
    // the detection thread may be blocked in a state that had nothing to do.
    dequeueThread.notify();
    wakeDetection();
}

void Mivu::wakeDetection()
{
    // Only a thread blocked until a change is woken: a pause between passes
    // is kept as it is.
    if (detectionWaitsForAChange.load())
        deviceDetectionThread.notify();
}

void Mivu::restartDeviceDetection()
{
    // Only the states in which detection has stopped or not yet begun are left;
    // a connection or a walk in progress is never cut short.
    for (auto state : { State::checkDfuMode, State::deviceInDfuMode, State::openingNewComms, State::idle })
        if (changeDeviceDetectionState (state, State::getList))
            break;

    detectionEnabled = true;
    detectionPassIntervalMs = 250;
    wakeDetection();
}

void Mivu::onFirmwareUploadRunningChange (bool running)
{
    if (running)
    {
        detectionEnabled = false;
        if (auto* active = activeComm.load())
            active->close();
        return;
    }

    if (deviceDetectionState.load() == State::connected)
        return;

    detectionEnabled = true;
    setDeviceDetectionState (State::getList);
    wakeDetection();
}

//==============================================================================
namespace
{
    // States in which a pass only acts on what changed since the last one:
    // it has to run again only when something wakes the thread (a state
    // change, a link status, a link switch asked for, detection switched on).
    bool passWaitsForAChange (Mivu::DeviceDetectionState state)
    {
        switch (state)
        {
            case State::getList:
            case State::tryCurrentPort:
            case State::tryNextPort:
            case State::startDfuCheck:
            case State::startingCommsSwitch:
            case State::openingNewComms:
                return false;

            default:
                return true;
        }
    }
}

void Mivu::doDeviceDetection()
{
    if (detectionEnabled)
        runDetectionPass();

    auto* thread = juce::Thread::getCurrentThread();
    if (thread == nullptr)
        return;

    // Announced before the state is read, so that a change made after this
    // read always wakes the thread (wakeDetection).
    detectionWaitsForAChange = true;

    if (! detectionEnabled || passWaitsForAChange (deviceDetectionState.load()))
    {
        thread->wait (-1);
    }
    else
    {
        detectionWaitsForAChange = false;
        thread->wait (detectionPassIntervalMs.load());   // ends early when the thread is stopped
    }

    detectionWaitsForAChange = false;
}

void Mivu::runDetectionPass()
{
    auto* active = activeComm.load();
    auto* requested = requestedComm.load();
    if (active == nullptr || requested == nullptr)
        return;

    const auto activeType = active->commType;
    const auto requestedType = requested->commType;

    auto state = deviceDetectionState.load();

    if (requestedType != activeType
        && state != State::startingCommsSwitch && state != State::waitingForCommsSwitchClose
        && state != State::openingNewComms)
    {
        const auto next = active->isOpen() ? State::startingCommsSwitch : State::openingNewComms;
        changeDeviceDetectionState (state, next);
        state = deviceDetectionState.load();
    }

    // Every step moves on only from the state it acted on: a status handler
    // that changed the state meanwhile (a connection, say) is never undone.
    switch (state)
    {
        case State::getList:
        {
            currentPortIndex = 0;

            if (activeType == midiCommType)
            {
                // The MIDI link searches for the device's ports itself; it only
                // has to be open. After a firmware update it is closed.
                if (changeDeviceDetectionState (State::getList, State::waitingForOpenToComplete))
                    active->open();
                break;
            }

            auto ports = SerialPortLister::listPorts();
            {
                const juce::ScopedLock sl (serialPortListLock);
                serialPortList = ports;
            }
            forgetSerialPortOpenProblemOutside (ports);

            if (ports != loggedSerialPortList)
            {
                loggedSerialPortList = ports;
                DebugLog ("Mivu_DeviceDetection", ports.isEmpty() ? juce::String ("No serial port to look for the Mivu on (no /dev/ttyACM* device)")
                                                                  : "Serial ports to look for the Mivu on: " + ports.joinIntoString (", "));
            }

            if (ports.isEmpty())
            {
                changeDeviceDetectionState (State::getList, State::startDfuCheck);
                break;
            }

            if (! changeDeviceDetectionState (State::getList, State::tryCurrentPort))
                break;

            currentPortIndex = 0;
            tryCurrentSerialPort (*active);
            break;
        }

        case State::tryCurrentPort:
            tryCurrentSerialPort (*active);
            break;

        case State::tryNextPort:
        {
            const int next = currentPortIndex + 1;
            currentPortIndex = next;

            int numPorts;
            {
                const juce::ScopedLock sl (serialPortListLock);
                numPorts = serialPortList.size();
            }

            if (next < numPorts)
                changeDeviceDetectionState (State::tryNextPort, State::tryCurrentPort);
            else
                changeDeviceDetectionState (State::tryNextPort, activeType == midiCommType ? State::getList
                                                                                            : State::startDfuCheck);
            break;
        }

        case State::startDfuCheck:
            if (changeDeviceDetectionState (State::startDfuCheck, State::checkDfuMode))
                dfuCheckThread.wakeUp.signal();
            break;

        case State::startingCommsSwitch:
            if (changeDeviceDetectionState (State::startingCommsSwitch, State::waitingForCommsSwitchClose))
                active->close();
            break;

        case State::openingNewComms:
            activeComm = requested;
            if (requestedType == midiCommType)
            {
                if (changeDeviceDetectionState (State::openingNewComms, State::waitingForOpenToComplete))
                    requested->open();
            }
            else
            {
                restartDeviceDetection();
            }
            break;

        case State::waitingForOpenToComplete:
            // A MIDI link detection waits on has to be searching. One closed
            // for a firmware update that failed stays closed until detection
            // is restarted, and then opens again here.
            if (activeType == midiCommType && ! active->isOpen())
                active->open();
            break;

        case State::invalid:
        case State::checkDfuMode:
        case State::deviceInDfuMode:
        case State::waitingForCommsSwitchClose:
        case State::waitingForSystemInfo:
        case State::connected:
        case State::idle:
        default:
            break;
    }
}

juce::String Mivu::getSerialPortAt (int index) const
{
    const juce::ScopedLock sl (serialPortListLock);
    return juce::isPositiveAndBelow (index, serialPortList.size()) ? serialPortList[index] : juce::String();
}

void Mivu::tryCurrentSerialPort (QuorComm& active)
{
    const auto name = getSerialPortAt (currentPortIndex);

    // Only a port that is still one of the machine's device ports is opened:
    // a path that vanished since the listing, or any other file, is skipped.
    if (name.isEmpty() || ! SerialPortLister::isDevicePort (name))
    {
        changeDeviceDetectionState (State::tryCurrentPort, State::tryNextPort);
        return;
    }

    const bool onSerial = active.commType == serialCommType;
    if (onSerial)
        if (auto* serialLink = getSerialLink())
            serialLink->portPath = name;

    if (changeDeviceDetectionState (State::tryCurrentPort, State::waitingForOpenToComplete) && onSerial)
        serialComm->open();
}

void Mivu::tellSerialPortOpenResult (const juce::String& port, int openError)
{
    // The group or the udev rule mends these; anything else is only logged.
    const bool mendable = openError == EACCES || openError == EPERM || openError == EBUSY;

    postToMessageThread ([this, port, openError, mendable]
    {
        const auto told = runtimeProperties.getSerialPortOpenProblem();

        if (mendable && (! told.isProblem() || told.port == port))
            runtimeProperties.setSerialPortOpenProblem ({ port, openError });
        else if (! mendable && told.port == port)
            runtimeProperties.setSerialPortOpenProblem ({});
    });
}

void Mivu::forgetSerialPortOpenProblemOutside (const juce::StringArray& ports)
{
    postToMessageThread ([this, ports]
    {
        const auto told = runtimeProperties.getSerialPortOpenProblem();
        if (told.isProblem() && ! ports.contains (told.port))
            runtimeProperties.setSerialPortOpenProblem ({});
    });
}

//==============================================================================
void Mivu::queueRequestSystemInfo()
{
    stallWatchdog.restart();

    const auto addProbe = [this] (const MivuCommand& probe, CommsSignatureVersion version)
    {
        addToSendQueue ([this, &probe, version] (SendQueueAction a)
        {
            if (a == SendQueueAction::send)
                sendCommandPayload (buildCommandPayload (probe.type, probe.group, probe.getId(), {}), true, false, version);
            else if (a == SendQueueAction::done_error)
                closePortWhenNoProbeIsLeft();
        }, probe.name, QueuePlacement::back, version);
    };

    addProbe (MivuCommands::requestSystemInfoOldSignature, version1);
    addProbe (MivuCommands::requestSystemInfoNewSignature, version2);
}

// Runs when a probe ends without an answer, by time-out or by an error
// acknowledgement: once the last probe has failed this port holds no device
// we can speak to, and closing it sends detection on to the next port.
void Mivu::closePortWhenNoProbeIsLeft()
{
    if (deviceDetectionState.load() != State::waitingForSystemInfo)
        return;

    bool queueEmpty;
    {
        const juce::ScopedLock sl (sendQueueLock);
        queueEmpty = sendQueue.empty();
    }

    if (queueEmpty && activeComm.load() == serialComm.get())
        serialComm->close();
}

bool Mivu::handleSystemInfoReply (const juce::uint8* data, int dataLength, juce::uint8 n)
{
    if (dataLength != 5)
    {
        reportCriticalCommsError ("Unexpected SystemInfo payload length: " + juce::String (dataLength));
        return false;
    }

    const int packetSize = (data[3] << 8) | data[4];
    maxPayload = (juce::uint16) juce::jmax (0, packetSize - 8);
    commsSignatureVersion = activeSendEvent.signatureVersion;
    systemInfoReceived = true;
    activeComm.load()->setResponseReceived (n);
    setDeviceDetectionState (DeviceDetectionState::connected);

    if (activeComm.load() == serialComm.get())
    {
        const auto portName = getSerialPortAt (currentPortIndex);
        postToMessageThread ([this, portName] { runtimeProperties.setSerialPortName (portName); });
    }

    const auto version = juce::String::formatted ("%d.%d.%d", (int) data[0], (int) data[1], (int) data[2]);
    postToMessageThread ([this, version]
    {
        properties.setFirmwareVersion (version);
        properties.setValue<int> (MivuProperties::connected, MivuProperties::ConnectionStatusPropertyId, true);
        for (auto& event : connectionEvents)
            event();
    });

    return true;
}

void Mivu::deviceDisconnected()
{
    postToMessageThread ([this]
    {
        runtimeProperties.setSerialPortName ({});
        properties.setValue<int> (MivuProperties::disconnected, MivuProperties::ConnectionStatusPropertyId, true);
        properties.setFirmwareVersion ("-.-.-");
        properties.setHardwareSerialNumber ("---------");
    });
}

//==============================================================================
void Mivu::dropConnectionWork()
{
    {
        const juce::ScopedLock activeLock (activeSendEventLock);
        const juce::ScopedLock queueLock (sendQueueLock);

        resetActiveSendEvent();

        // The disconnected status is posted before the dropped markers' work,
        // so whoever waits on a marker already knows the device is gone when
        // it fires and can tell a cut-off transfer from a finished one.
        deviceDisconnected();

        // Queued commands are dropped unsent. The completion markers among
        // them still do their work (triggers flip, polling resumes), or a
        // screen would wait for them forever. Their action frees the send
        // slot, which is empty now and, under these locks, stays so.
        auto dropped = std::move (sendQueue);
        sendQueue.clear();
        for (auto& event : dropped)
            if (event.action && isCompletionMarker (event.name))
                event.action (SendQueueAction::send);

        for (auto* polls : { &lowPriorityPolls, &highPriorityPolls })
        {
            for (auto& entry : *polls)
            {
                *entry.inFlight = false;
                entry.setPending = false;
                entry.lastSetMs = 0;
            }
        }
        ampVolumeInFlight = false;
    }

    // The transfers whose steps the queue held go with them, so a cut-off
    // transfer never takes over the next connection's steps.
    abandonBulkTransfers();
}

void Mivu::disconnectCleanUp (DeviceDetectionState next)
{
    dropConnectionWork();

    if (next != DeviceDetectionState::invalid)
        setDeviceDetectionState (next);
}

void Mivu::completeTimedOutCommand (juce::uint16 timedOutSequenceNumber)
{
    const juce::ScopedLock sl (activeSendEventLock);
    if (! sendEventBusy)
        return;

    // A time-out names its frame. One that arrives after its command was
    // answered must not fail the command sent since.
    if (timedOutSequenceNumber != expectedSequenceNumber.load())
    {
        DebugLog ("Mivu_DeviceDetection", "response timeout for sequence number " + juce::String (timedOutSequenceNumber)
                                              + " ignored: the command in flight ("
                                              + activeSendEvent.name + ") expects "
                                              + juce::String (expectedSequenceNumber.load()));
        return;
    }

    if (activeSendEvent.action)
    {
        auto action = activeSendEvent.action;
        action (SendQueueAction::done_error);
        if (activeSendEvent.sentWhileDisconnected)
            activeSendEvent.reset();
    }

    resetActiveSendEvent();
}

//==============================================================================
void Mivu::handleSerialStatusUpdate (QuorCommStatus status, juce::uint16 argument)
{
    const auto state = deviceDetectionState.load();

    switch (status)
    {
        case openingSuccess:
            if (auto* serialLink = getSerialLink())
                tellSerialPortOpenResult (serialLink->portPath, 0);

            if (state == State::waitingForOpenToComplete)
            {
                setDeviceDetectionState (State::waitingForSystemInfo);
                queueRequestSystemInfo();
                return;
            }

            reportGeneralCommsError ("unexpected : QuorCommStatus::openingSuccess received while in Device Detection State: "
                                     + getDeviceDetectionStateName (state));
            disconnectCleanUp();
            serialComm->close();
            return;

        case openingFailed:
            if (auto* serialLink = getSerialLink())
                tellSerialPortOpenResult (serialLink->portPath, serialLink->serialPort.getLastOpenError());
            setDeviceDetectionState (State::tryNextPort);
            return;

        case closingSuccess:
            switch (state)
            {
                case State::waitingForOpenToComplete:
                case State::waitingForSystemInfo:   disconnectCleanUp (State::tryNextPort); return;
                case State::waitingForCommsSwitchClose: disconnectCleanUp (State::openingNewComms); return;
                case State::connected:              disconnectCleanUp (State::getList); return;
                default:
                    reportGeneralCommsError ("unexpected : QuorCommStatus::closingSuccess received while in Device Detection State: "
                                             + getDeviceDetectionStateName (state));
                    disconnectCleanUp();
                    return;
            }

        case responseTimeout:
            if (state == State::connected)
            {
                const int inARow = ++consecutiveTimeouts;
                if (inARow >= timeoutsBeforeDisconnect)
                {
                    consecutiveTimeouts = 0;
                    disconnectCleanUp();
                    reportCriticalCommsError ("USB timeout error, disconnecting");
                    activeComm.load()->close();
                    return;
                }

                completeTimedOutCommand (argument);
                return;
            }

            completeTimedOutCommand (argument);
            return;

        case idle:
        case openRequested:
        case opening:
        case closeRequested:
        case closing:
        case fallbackReply:
        default:
            return;
    }
}

void Mivu::handleMidiStatusUpdate (QuorCommStatus status, juce::uint16)
{
    const auto state = deviceDetectionState.load();

    switch (status)
    {
        case openingSuccess:
            if (state == State::waitingForOpenToComplete)
            {
                setDeviceDetectionState (State::waitingForSystemInfo);
                queueRequestSystemInfo();
                return;
            }

            reportGeneralCommsError ("unexpected : QuorCommStatus::openingSuccess received while in Device Detection State: "
                                     + getDeviceDetectionStateName (state));
            return;

        case closingSuccess:
            if (state == State::waitingForSystemInfo || state == State::connected)
            {
                // The MIDI link keeps searching and reports openingSuccess
                // when the device is back.
                midiCleanUp();
                setDeviceDetectionState (State::waitingForOpenToComplete);
                return;
            }

            if (state == State::waitingForCommsSwitchClose)
            {
                midiCleanUp();
                setDeviceDetectionState (State::openingNewComms);
                return;
            }

            reportGeneralCommsError ("unexpected : QuorCommStatus::closingSuccess received while in Device Detection State: "
                                     + getDeviceDetectionStateName (state));
            return;

        case responseTimeout:
            // The MIDI link drops the unanswered command; its action is not run.
            resetActiveSendEvent();
            activeComm.load()->reset();
            return;

        case fallbackReply:
            postToMessageThread ([this]
            {
                properties.setValue<int> (MivuProperties::unsupportedDevice, MivuProperties::ConnectionStatusPropertyId, false);
                const ValueTreeWrapper::ScopedOnlyNotifyOnChange always (runtimeProperties, false);
                runtimeProperties.setValue<bool> (true, MivuRuntimeProperties::UsingLegacyCommsFormatId, false);
            });
            return;

        case idle:
        case openRequested:
        case opening:
        case openingFailed:
        case closeRequested:
        case closing:
        default:
            return;
    }
}

void Mivu::midiCleanUp()
{
    activeComm.load()->reset();
    dropConnectionWork();
}

//==============================================================================
void Mivu::checkForDfuMode()
{
    auto& service = FirmwareUpdaterService::getInstance ({}, {}, {});

    if (service.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil).isNotEmpty())
    {
        postToMessageThread ([this] { restartDeviceDetection(); });
        return;
    }

    bool found = false;
    {
        DfuUpdaterUtility utility;
        utility.onError = [this] (const juce::String& text) { reportGeneralCommsError (text); };
        utility.onLog = [] (const juce::String&) {};
        utility.updaterExecutable = service.getUpdateUtilitiesFolder().getChildFile (utility.executableRelativePath);
        // A listing that hangs is stopped before the engine's teardown stops
        // waiting for this thread.
        utility.deviceListingTimeoutMs = juce::jmin (utility.deviceListingTimeoutMs, 4000);
        utility.listingCache = dfuListingCache.get();
        found = utility.findDevice (false);
    }

    // The check may have taken a while: a link switch or a restart that came
    // meanwhile wins over its result.
    if (found && changeDeviceDetectionState (State::checkDfuMode, State::deviceInDfuMode))
    {
        postToMessageThread ([this]
        {
            properties.setValue<int> (MivuProperties::inDfuMode, MivuProperties::ConnectionStatusPropertyId, false);
        });
        return;
    }

    postToMessageThread ([this] { restartDeviceDetection(); });
}
