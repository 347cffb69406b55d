#include "engine/Mivu.h"

#include "engine/SettingsCommandData.h"
#include "engine/UserConfigRecord.h"
#include "foundation/DebugLog.h"

namespace
{
    std::vector<juce::uint8> flag (bool on) { return { (juce::uint8) (on ? 1 : 0) }; }
}

void Mivu::initDeviceSettingsCallbacks()
{
    using C = MivuCommands;

    properties.onActiveModeChange = [this] (MivuMode::ModeId mode) { queueActiveMode (mode); };
    properties.onAmpVolumeChange = [this] (juce::uint8 v) { queueSetAmpVolume (v); };
    properties.onAutoPowerDownChange = [this] (bool on) { queueAutoPowerDown (on); };
    properties.onMetronomeModeChange = [this] (e_metronome_mode m) { queueSetMetronomeMode (m); };
    properties.onMidiModeChange = [this] (MivuProperties::MidiMode m) { queueMidiModeCommand (m); };
    properties.onMobileMidiModeChange = [this] (bool on) { queueUsbModeCommand (on); };
    properties.onPitchBendRangeChange = [this] (juce::uint8 r) { queuePitchBendRange (r); };
    properties.onRootNoteChange = [this] (juce::int8 n) { queueRootNoteChange (n); };
    properties.onScaleChange = [this] (juce::int8 s) { queueScaleIndex (s); };
    properties.onSongNameChange = [this] (juce::String name) { queueSetSongName (name); };
    properties.onSpeakerEnableChange = [this] (bool on) { queueSpeakerEnableCommand (on); };
    properties.onTempoChange = [this] (float t) { queueTempoCommand (t); };
    properties.onVibrationChange = [this] (bool on) { queueVibrationCommand (on); };
    properties.onPresetCrcsChange = [this] (std::vector<juce::uint32> c) { queuePresetCrcs (std::move (c)); };
    properties.onPresetNameChange = [this] (MivuMode::ModeId m, juce::String n) { queuePresetName (m, n); };
    properties.onTuningChange = [this] (MivuMode::ModeId m, juce::String t) { queueModeTuning (m, t); };

    // Requests free the flag their poll shares when they fail, so the poll
    // is not locked out by a request that never got its reply.
    const auto request = [this] (const MivuCommand& command, std::atomic<bool>* inFlight)
    {
        queueGetCommand (command, [inFlight] { *inFlight = false; });
    };
    properties.onRequestAmpVolume = [request, this] { request (C::requestAmpVolume, &ampVolumeInFlight); };
    properties.onRequestBatteryChargePercent = [request, this] { request (C::requestBatteryChargePercent, &batteryInFlight); };
    properties.onRequestLooperCrcs = [request, this] { request (C::requestLooperCrcs, &looperCrcsInFlight); };
    properties.onRequestTransportState = [request, this] { request (C::requestTransportState, &transportStateInFlight); };
    // A failed checksum request leaves the list as four zeros.
    properties.onRequestPresetCrcs = [this] { queueRequestPresetCrcs(); };

    properties.onIncModifierVersion = [this] { queueIncrementModifierVersion(); };
    properties.onIncSeekerVersion = [this] { queueIncrementSeekerVersion(); };
    properties.onSendUserConfig = [this] { queueUserConfig(); };
}

void Mivu::queueSettingCommand (const MivuCommand& command, std::vector<juce::uint8> data,
                                const char* failureText, int mode)
{
    queueCommand (command, std::move (data), [this, failureText] { reportCriticalCommsError (failureText); },
                  manuallyQueued, mode);
}

void Mivu::queueOwnSetCommand (const MivuCommand& command, std::vector<juce::uint8> data,
                               const char* failureText, bool withNotConnectedStep)
{
    auto payload = buildCommandPayload (command.type, command.group, command.getId(), data);

    addToSendQueue ([this, payload = std::move (payload), failureText, withNotConnectedStep] (SendQueueAction a)
    {
        if (a == SendQueueAction::send)
            sendCommandPayload (payload, true, withNotConnectedStep, static_cast<CommsSignatureVersion> (0));
        else if (a == SendQueueAction::done_error && failureText != nullptr)
            reportCriticalCommsError (failureText);
    }, command.name, QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
}

//==============================================================================
void Mivu::queueActiveMode (MivuMode::ModeId mode)
{
    // The poll entry keeps the requested mode even when the set is dropped
    // below; it only matters once a queued set marks the entry pending.
    for (auto& entry : highPriorityPolls)
    {
        if (entry.group == MivuCommands::activeMode.group && entry.id == MivuCommands::activeMode.getId())
        {
            entry.value = juce::var ((int) mode);
            break;
        }
    }

    queueCommand (MivuCommands::activeMode, { SettingsCommandData::devicePartNumber (mode) },
                  [this] { reportCriticalCommsError ("queueActiveMode failed"); }, notManuallyQueued);
}

void Mivu::queueSetAmpVolume (juce::uint8 volume)
{
    queueSettingCommand (MivuCommands::setAmpVolume, { volume }, "queueSetAmpVolume failed");
}

void Mivu::queueAutoPowerDown (bool enabled)
{
    queueOwnSetCommand (MivuCommands::autoPowerdownSetting, flag (enabled), "queueAutoPowerdownSetting failure", true);
}

void Mivu::queueSetMetronomeMode (e_metronome_mode mode)
{
    queueSettingCommand (MivuCommands::setMetronomeMode, { (juce::uint8) mode }, "queueSetMetronomeMode failed");
}

void Mivu::queueMidiModeCommand (MivuProperties::MidiMode mode)
{
    queueSettingCommand (MivuCommands::midiMode, { (juce::uint8) mode }, "queueMidiModeCommand failure");
}

void Mivu::queueUsbModeCommand (bool mobileMidiMode)
{
    queueSettingCommand (MivuCommands::usbMode, flag (mobileMidiMode), "queueUsbModeCommand failure");
}

void Mivu::queuePitchBendRange (juce::uint8 range)
{
    queueSettingCommand (MivuCommands::pitchBendRange, { range }, "queuePitchBendRange failure");
}

void Mivu::queueRootNoteChange (juce::int8 rootNote)
{
    queueSettingCommand (MivuCommands::rootNoteChange, { (juce::uint8) rootNote }, "queueRootNoteChange failure");
}

void Mivu::queueScaleIndex (juce::int8 scale)
{
    queueSettingCommand (MivuCommands::scaleIndex, { (juce::uint8) scale }, "queueScaleIndex failure");
}

void Mivu::queueSetSongName (juce::String name)
{
    queueSettingCommand (MivuCommands::setSongName, SettingsCommandData::nameField (name), "queueSetSongName failed");
}

void Mivu::queueSpeakerEnableCommand (bool enabled)
{
    queueSettingCommand (MivuCommands::speakerEnable, flag (enabled), "queueSpeakerEnableCommand failure");
}

void Mivu::queueTempoCommand (float tempo)
{
    queueSettingCommand (MivuCommands::tempoCommand, SettingsCommandData::tempoBytes (tempo), "queueTempoCommand failure");
}

void Mivu::queueVibrationCommand (bool enabled)
{
    queueSettingCommand (MivuCommands::vibration, flag (enabled), "queueVibrationCommand failure");
}

void Mivu::queuePresetCrcs (std::vector<juce::uint32> checksums)
{
    queueSettingCommand (MivuCommands::presetCrcs, SettingsCommandData::checksumBytes (checksums), "queuePresetCrcs failure");
}

void Mivu::queuePresetName (MivuMode::ModeId mode, juce::String name)
{
    queueSettingCommand (MivuCommands::presetName, SettingsCommandData::nameField (name), "queuePresetName failure", mode);
}

void Mivu::queueModeTuning (MivuMode::ModeId mode, juce::String tuning)
{
    queueSettingCommand (MivuCommands::modeTuning, SettingsCommandData::tuningBytes (tuning), "queueModeTuning failure", mode);
}

//==============================================================================
void Mivu::queueIncrementModifierVersion()
{
    queueVersionIncrement (MivuCommands::incrementModifierVersion, MivuCommands::setModifierVersion, modifierVersion);
}

void Mivu::queueIncrementSeekerVersion()
{
    queueVersionIncrement (MivuCommands::incrementSeekerVersion, MivuCommands::setSeekerVersion, seekerVersion);
}

void Mivu::queueVersionIncrement (const MivuCommand& getCommand, const MivuCommand& setCommand,
                                  std::atomic<juce::uint8>& version)
{
    const auto failureText = [] (const MivuCommand& c) { return juce::String (c.name) + " -> SendQueueAction::done_error"; };
    const auto getPayload = buildCommandPayload (getCommand.type, getCommand.group, getCommand.getId(), {});

    // The done steps run on the comms-event thread, where the get reply has
    // just stored the device's version, so it is read and bumped there.
    addToSendQueue ([this, getPayload, &setCommand, &version, getFailure = failureText (getCommand),
                     setFailure = failureText (setCommand)] (SendQueueAction a)
    {
        switch (a)
        {
            case SendQueueAction::send:
                sendCommandPayload (getPayload, true, true, static_cast<CommsSignatureVersion> (0));
                break;

            case SendQueueAction::done_error:
                reportCriticalCommsError (getFailure);
                break;

            case SendQueueAction::done_success:
            {
                const auto next = (juce::uint8) (version.load() + 1);
                version = next;
                const auto setPayload = buildCommandPayload (setCommand.type, setCommand.group, setCommand.getId(), { next });

                // At the front: the set follows its get before anything queued meanwhile.
                addToSendQueue ([this, setPayload, setFailure] (SendQueueAction b)
                {
                    if (b == SendQueueAction::send)
                        sendCommandPayload (setPayload, true, true, static_cast<CommsSignatureVersion> (0));
                    else if (b == SendQueueAction::done_error)
                        reportCriticalCommsError (setFailure);
                }, setCommand.name, QueuePlacement::front, static_cast<CommsSignatureVersion> (0));
                break;
            }
        }
    }, getCommand.name, QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
}

//==============================================================================
void Mivu::queueUserConfig()
{
    MivuUserParams userParams;
    userParams.wrap (properties.getValueTree());

    // Without the tree there is nothing to send: a record of zeros would
    // overwrite the device's own settings.
    if (! userParams.isWrapping())
    {
        DebugLog ("Mivu_SettingsCommands", "queueUserConfig - no MivuUserParams tree, nothing sent");
        return;
    }

    BulkTransferOperation operation;
    operation.blobType = TYPE_USER_PARAMS;
    operation.saveCmdId = BulkTransferOperation::noSaveStep;
    operation.blockIndex = 0;
    operation.blockComplete = true;
    operation.offset = 0;
    operation.blocks = { UserConfigRecord::buildBlock (UserConfigRecord::build (userParams.getValueTree())) };
    operation.pull = false;
    operation.silentTxFailure = false;

    {
        const juce::ScopedLock sl (bulkTransferLock);
        bulkTransferQueue.push_back (std::move (operation));
    }

    initBulkTransfer (QueuePlacement::back, {}, "queueUserConfig");
}
