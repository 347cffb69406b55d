#include "engine/Mivu.h"

// The connection side of the engine: the system information probes and their
// reply, and the entry points of detection and of the link status handling.

void Mivu::queueRequestSystemInfo()
{
    stallWatchdog.restart();

    const auto addProbe = [this] (const MivuCommand& probe, CommsSignatureVersion version)
    {
        addToSendQueue ([this, &probe, version] (SendQueueAction a)
        {
            if (a == SendQueueAction::send)
                sendCommandPayload (buildCommandPayload (probe.type, probe.group, probe.getId(), {}), true, false, version);
        }, probe.name, QueuePlacement::back, version);
    };

    addProbe (MivuCommands::requestSystemInfoOldSignature, version1);
    addProbe (MivuCommands::requestSystemInfoNewSignature, version2);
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
        const int index = currentPortIndex;
        const auto portName = juce::isPositiveAndBelow (index, serialPortList.size()) ? serialPortList[index] : juce::String();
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

void Mivu::restartDeviceDetection()
{
    const auto state = deviceDetectionState.load();
    if (state == DeviceDetectionState::checkDfuMode || state == DeviceDetectionState::deviceInDfuMode
        || state == DeviceDetectionState::openingNewComms || state == DeviceDetectionState::idle)
        setDeviceDetectionState (DeviceDetectionState::getList);

    detectionEnabled = true;
    detectionPassIntervalMs = 250;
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

void Mivu::checkForDfuMode() {}

void Mivu::handleSerialStatusUpdate (QuorCommStatus, juce::uint16) {}

void Mivu::handleMidiStatusUpdate (QuorCommStatus, juce::uint16) {}

void Mivu::doDeviceDetection()
{
    // The pause ends early when the thread is asked to stop.
    if (auto* thread = juce::Thread::getCurrentThread())
        thread->wait (detectionPassIntervalMs.load());
}
