#include "engine/Mivu.h"

void Mivu::initTransportCallbacks()
{
    properties.onTransportCommandChange = [this] (juce::uint8 command) { queueTransportCommand (command); };
    properties.onDeviceUiLockChange = [this] (bool lock) { queueSetDeviceUiLock (lock); };
    properties.onEraseSong = [this] { queueEraseSong(); };
    properties.onEraseActiveLoop = [this] { queueEraseActiveLoop(); };
    properties.onRestart = [this] { queueRestartCommand(); };
    properties.onDfuMode = [this] { queueDfuModeCommand(); };

    properties.onQueueProgressMessage = [this] (juce::String message) { queueProgressMessage (message); };
    properties.onQueueLoadPresetComplete = [this] { queueLoadPresetCompleteCallback(); };
    properties.onQueueLoadSongComplete = [this] { queueLoadSongCompleteCallback(); };
    properties.onQueuePullPresetComplete = [this] { queuePullPresetCompleteCallback(); };
    properties.onQueueSongPullComplete = [this] { queuePullSongCompleteCallback(); };
}

//==============================================================================
void Mivu::queueTransportCommand (juce::uint8 command)
{
    const auto& c = MivuCommands::transportCommand;
    auto payload = buildCommandPayload (c.type, c.group, c.getId(), { command });

    addToSendQueue ([this, payload = std::move (payload)] (SendQueueAction a)
    {
        if (a == SendQueueAction::send)
            sendCommandPayload (payload, true, true, static_cast<CommsSignatureVersion> (0));
        else if (a == SendQueueAction::done_error)
            transportStateInFlight = false;   // the next tick asks for the state again
    }, c.name, QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
}

void Mivu::queueSetDeviceUiLock (bool lock)
{
    // Both writes pause: only the transfer's completion marker, queued after
    // the release, lets polling run again.
    pollingEnabled = false;
    queueSettingCommand (MivuCommands::setDeviceUiLock, { (juce::uint8) (lock ? 1 : 0) }, "queueSetDeviceUiLock failure");
}

void Mivu::queueEraseSong()
{
    queueSettingCommand (MivuCommands::eraseSong, { 3 }, "queueEraseSong failure");
}

void Mivu::queueEraseActiveLoop()
{
    queueSettingCommand (MivuCommands::eraseActiveLoop, { 2 }, "queueEraseActiveLoop failure");
}

void Mivu::queueRestartCommand()
{
    // Written as it stands, without resetting the link first.
    queueOwnSetCommand (MivuCommands::restart, { 1 }, "queueRestartCommand failure", false);
}

void Mivu::queueDfuModeCommand()
{
    const auto& c = MivuCommands::dfuMode;
    auto payload = buildCommandPayload (c.type, c.group, c.getId(), {});

    // The device leaves for its firmware-update mode without answering; the
    // link closing then clears this event from the send slot.
    addToSendQueue ([this, payload = std::move (payload)] (SendQueueAction a)
    {
        if (a == SendQueueAction::send)
            sendCommandPayload (payload, false, true, static_cast<CommsSignatureVersion> (0));
    }, c.name, QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
}

//==============================================================================
void Mivu::queueMarker (const char* name, std::function<void()> work)
{
    addToSendQueue ([this, work = std::move (work)] (SendQueueAction a)
    {
        if (a != SendQueueAction::send)
            return;

        postToMessageThread (work);
        resetActiveSendEvent();
    }, name, QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
}

void Mivu::queueProgressMessage (juce::String message)
{
    queueMarker ("queueProgressMessage", [this, message] { properties.setProgressMessage (message); });
}

void Mivu::queueLoadPresetCompleteCallback()
{
    queueMarker ("queueLoadPresetCompleteCallback", [this]
    {
        properties.toggleValue (MivuProperties::TriggerLoadPresetCompletePropertyId, false);
        pollingEnabled = true;
    });
}

void Mivu::queueLoadSongCompleteCallback()
{
    queueMarker ("queueLoadSongCompleteCallback", [this]
    {
        properties.toggleValue (MivuProperties::TriggerLoadSongCompletePropertyId, false);
        pollingEnabled = true;
    });
}

void Mivu::queuePullPresetCompleteCallback()
{
    queueMarker ("queuePullPresetCompleteCallback", [this]
    {
        properties.toggleValue (MivuProperties::TriggerPresetPullCompletePropertyId, false);
        pollingEnabled = true;
    });
}

void Mivu::queuePullSongCompleteCallback()
{
    queueMarker ("queuePullSongCompleteCallback", [this]
    {
        properties.toggleValue (MivuProperties::TriggerSongPullCompletePropertyId, false);
        pollingEnabled = true;
    });
}
