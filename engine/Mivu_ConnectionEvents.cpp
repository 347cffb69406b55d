#include "engine/Mivu.h"

#include "content/MusicalNotes.h"

// Read-back steps run after each connection, in order, on the message thread.
// Each queues its gets at the back of the send queue; the replies land in the
// device tree through the get-reply handlers.
void Mivu::initConnectionEvents()
{
    connectionEvents.clear();

    connectionEvents.push_back ([this] { queueRequestSerialNumber(); });
    connectionEvents.push_back ([this] { queueRequestSongName(); });
    connectionEvents.push_back ([this] { queueRequestMetronomeMode(); });
    connectionEvents.push_back ([this] { queueGetCommand (MivuCommands::requestMidiMode, {}); });
    connectionEvents.push_back ([this] { queueGetCommand (MivuCommands::requestUsbMode, {}); });
    connectionEvents.push_back ([this] { queueGetCommand (MivuCommands::requestPitchBendRange, {}); });
    connectionEvents.push_back ([this] { queueGetCommand (MivuCommands::requestSpeakerEnable, {}); });
    connectionEvents.push_back ([this] { queueRequestAutoPowerDown(); });
    connectionEvents.push_back ([this] { queueGetCommand (MivuCommands::requestVibration, {}); });
    connectionEvents.push_back ([this] { queueRequestRootNote(); });
    connectionEvents.push_back ([this] { queueRequestScaleIndex(); });
    connectionEvents.push_back ([this]
    {
        for (const auto& row : MivuMode::modeData)
        {
            if (row.id == MivuMode::mixer)
                continue;

            queueRequestTuning (row.id);
            queueRequestPresetName (row.id);
        }
    });

    // Then the interface lock as we hold it, changed or not: a transfer cut
    // off with the cable leaves the device locked, and nobody would unlock it.
    connectionEvents.push_back ([this] { queueDeviceUiLockAsHeld(); });
}

void Mivu::queueDeviceUiLockAsHeld()
{
    const bool locked = ValueTreeWrapper::readValue<bool> (properties.getValueTree(), MivuProperties::DeviceUiLockPropertyId);

    // No lock write of a transfer: polling goes on, and a transfer that is
    // running resumes it with its own marker.
    queueSettingCommand (MivuCommands::setDeviceUiLock, { (juce::uint8) (locked ? 1 : 0) }, "queueSetDeviceUiLock failure");
}

//==============================================================================
void Mivu::queueOwnGetCommand (const MivuCommand& command, std::function<void()> failure)
{
    const auto payload = buildCommandPayload (command.type, command.group, command.getId(), {});

    // Queued in every connection state; the send step marks a command sent
    // while not connected, as queueCommand's does.
    addToSendQueue ([this, payload, failure = std::move (failure)] (SendQueueAction a)
    {
        if (a == SendQueueAction::send)
            sendCommandPayload (payload, true, true, static_cast<CommsSignatureVersion> (0));
        else if (a == SendQueueAction::done_error && failure)
            failure();
    }, command.name, QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
}

void Mivu::queueRequestSerialNumber()
{
    queueOwnGetCommand (MivuCommands::requestSerialNumber, {});
}

void Mivu::queueRequestSongName()
{
    queueOwnGetCommand (MivuCommands::requestSongName, [this] { reportGeneralCommsError ("queueRequestSongName failure"); });
}

void Mivu::queueRequestAutoPowerDown()
{
    queueOwnGetCommand (MivuCommands::requestAutoPowerDown, {});
}

void Mivu::queueRequestMetronomeMode()
{
    queueGetCommand (MivuCommands::requestMetronomeMode,
                     [this] { reportCriticalCommsError ("queueRequestMetronomeMode failure"); });
}

void Mivu::queueRequestRootNote()
{
    queueGetCommand (MivuCommands::requestRootNote, [this]
    {
        reportCriticalCommsError ("kStateSongRootNote failure");
        const int c = MusicalNotes::getNotes().indexOf ("C");
        postToMessageThread ([this, c] { properties.setValue<int> (c, MivuProperties::RootNotePropertyId, false); });
    });
}

void Mivu::queueRequestScaleIndex()
{
    queueGetCommand (MivuCommands::requestScaleIndex, [this]
    {
        reportCriticalCommsError ("queueRequestScaleIndex failure");
        postToMessageThread ([this] { properties.setValue<int> (0, MivuProperties::ScalePropertyId, false); });
    });
}

void Mivu::queueRequestTuning (MivuMode::ModeId mode)
{
    queueGetCommand (MivuCommands::requestTuning, [this, mode]
    {
        reportCriticalCommsError ("queueRequestTuning failure");
        postToMessageThread ([this, mode] { properties.setTuning (mode, getDefaultTuning (mode)); });
    }, mode);
}

void Mivu::queueRequestPresetName (MivuMode::ModeId mode)
{
    queueGetCommand (MivuCommands::requestPresetName, [this, mode]
    {
        const auto name = MivuMode::getModeName (mode) + " Default";
        postToMessageThread ([this, mode, name] { properties.setPresetName (mode, name); });
    }, mode);
}

juce::String Mivu::getDefaultTuning (MivuMode::ModeId mode)
{
    switch (mode)
    {
        case MivuMode::drums:  return "36, 38, 42, 49, 43, 45, 70, 51";
        case MivuMode::bass:   return "48, 50, 52, 53, 55, 57, 59, 60";
        case MivuMode::chords: return "48, 50, 52, 53, 55, 57, 59, 60";
        case MivuMode::lead:   return "60, 62, 64, 67, 69, 72, 74, 76";
        default:               return {};
    }
}
