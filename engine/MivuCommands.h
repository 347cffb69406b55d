#pragma once

#include "device/MivuMode.h"

#include <juce_core/juce_core.h>

// One device command: its name (used in logs and failure texts), type,
// group and id. Per-mode commands count their id down from idBase by the
// mode (11 - mode, 28 - mode); a mode outside Drums..Lead gives 0xFFFF.
struct MivuCommand
{
    enum IdKind : int
    {
        fixedId = 0,
        perModeId = 1,
        noId = 2          // audio-engine commands: (id, value) triples follow the group
    };

    const char* name;
    juce::uint8 type;
    juce::uint8 group;
    juce::uint16 idBase;
    IdKind idKind;
    bool ownAction;       // queued through addToSendQueue with an action of its own

    static constexpr juce::uint16 invalidId = 0xFFFF;

    constexpr juce::uint16 getId (int mode = MivuMode::noMode) const noexcept
    {
        if (idKind != perModeId)
            return idBase;

        return (mode >= MivuMode::drums && mode <= MivuMode::lead) ? (juce::uint16) (idBase - mode) : invalidId;
    }
};

// Every command of the device protocol, in one list.
struct MivuCommands
{
    static constexpr juce::uint8 get = 2;
    static constexpr juce::uint8 set = 3;
    static constexpr juce::uint8 system = 1;
    static constexpr juce::uint8 audioEngine = 2;
    static constexpr juce::uint8 config = 3;
    static constexpr juce::uint8 looper = 7;

    using C = MivuCommand;

    // System (group 1)
    static constexpr C requestSystemInfoOldSignature { "queueRequestSystemInfo (with old sig bytes)", get, system, 1, C::fixedId, true };
    static constexpr C requestSystemInfoNewSignature { "queueRequestSystemInfo (With new sig bytes)", get, system, 1, C::fixedId, true };
    static constexpr C dfuMode { "queueDfuModeCommand", set, system, 2, C::fixedId, true };
    static constexpr C getActiveMode { "queueGetActiveMode", get, system, 3, C::fixedId, false };
    static constexpr C activeMode { "queueActiveMode", set, system, 3, C::fixedId, false };
    static constexpr C bulkTransfer { "queueBulkTransfer", set, system, 4, C::fixedId, true };
    // Sent as 1/5 or 1/17 by the blob transfer.
    static constexpr C processBulkTransfer { "queueProcessBulkTransfer", set, system, 5, C::fixedId, true };
    static constexpr C requestSerialNumber { "queueRequestSerialNumber", get, system, 6, C::fixedId, true };
    // Sent as 1/8 or 1/9 by the blob transfer's save step.
    static constexpr C bulkProcessSave { "queueBulkProcessSaveCommand", set, system, 8, C::fixedId, true };
    static constexpr C getSaveTypeFlag { "queueGetSaveTypeFlag", get, system, 8, C::fixedId, true };
    static constexpr C getRxStatus { "queueGetRxStatus", get, system, 10, C::fixedId, true };
    static constexpr C reloadSynthPart { "queueReloadSynthPart", set, system, 11, C::fixedId, true };
    static constexpr C getReloadSynthPartState { "queueGetReloadSynthPartState", get, system, 11, C::fixedId, true };
    static constexpr C incrementSeekerVersion { "queueIncrementSeekerVersion", get, system, 12, C::fixedId, true };
    static constexpr C setSeekerVersion { "queueSetSeekerVersion", set, system, 12, C::fixedId, true };
    static constexpr C incrementModifierVersion { "queueIncrementModifierVersion", get, system, 13, C::fixedId, true };
    static constexpr C setModifierVersion { "queueSetModifierVersion", set, system, 13, C::fixedId, true };
    static constexpr C setDeviceUiLock { "queueSetDeviceUiLock", set, system, 14, C::fixedId, false };
    static constexpr C getTxBulkTransferData { "queueGetTxBulkTransferData", get, system, 16, C::fixedId, true };
    static constexpr C getTxStatus { "queueGetTxStatus", get, system, 18, C::fixedId, true };
    static constexpr C restart { "queueRestartCommand", set, system, 19, C::fixedId, true };
    static constexpr C requestAutoPowerDown { "queueRequestAutoPowerDown", get, system, 20, C::fixedId, true };
    static constexpr C autoPowerdownSetting { "queueAutoPowerdownSetting", set, system, 20, C::fixedId, true };
    static constexpr C requestUsbMode { "queueRequestUsbMode", get, system, 21, C::fixedId, false };
    static constexpr C usbMode { "queueUsbModeCommand", set, system, 21, C::fixedId, false };

    // Audio engine (group 2)
    static constexpr C dequeueAudioEngineSetCommands { "dequeueAudioEngineSetCommands", set, audioEngine, 0, C::noId, true };
    static constexpr C audioEngineSetCommand { "queueAudioEngineSetCommand", set, audioEngine, 0, C::noId, true };
    static constexpr C audioEngineUpdateSynthPatch { "queueAudioEngineUpdateSynthPatchCommand", set, audioEngine, 0, C::noId, true };

    // Configuration (group 3)
    static constexpr C requestAmpVolume { "queueRequestAmpVolume", get, config, 1, C::fixedId, false };
    static constexpr C setAmpVolume { "queueSetAmpVolume", set, config, 1, C::fixedId, false };
    static constexpr C requestTuning { "queueRequestTuning", get, config, 11, C::perModeId, false };
    static constexpr C modeTuning { "queueModeTuning", set, config, 11, C::perModeId, false };
    static constexpr C requestSpeakerEnable { "queueRequestSpeakerEnable", get, config, 12, C::fixedId, false };
    static constexpr C speakerEnable { "queueSpeakerEnableCommand", set, config, 12, C::fixedId, false };
    static constexpr C requestMidiMode { "queueRequestMidiMode", get, config, 13, C::fixedId, false };
    static constexpr C midiMode { "queueMidiModeCommand", set, config, 13, C::fixedId, false };
    static constexpr C requestPitchBendRange { "queueRequestPitchBendRange", get, config, 14, C::fixedId, false };
    static constexpr C pitchBendRange { "queuePitchBendRange", set, config, 14, C::fixedId, false };
    static constexpr C requestBatteryChargePercent { "queueRequestBatteryChargePercent", get, config, 15, C::fixedId, false };
    static constexpr C requestRootNote { "queueRequestRootNote", get, config, 18, C::fixedId, false };
    static constexpr C rootNoteChange { "queueRootNoteChange", set, config, 18, C::fixedId, false };
    static constexpr C requestScaleIndex { "queueRequestScaleIndex", get, config, 19, C::fixedId, false };
    static constexpr C scaleIndex { "queueScaleIndex", set, config, 19, C::fixedId, false };
    static constexpr C requestLooperCrcs { "queueRequestLooperCrcs", get, config, 20, C::fixedId, false };
    static constexpr C requestSongName { "queueRequestSongName", get, config, 21, C::fixedId, true };
    static constexpr C setSongName { "queueSetSongName", set, config, 21, C::fixedId, false };
    static constexpr C requestPresetCrcs { "queueRequestPresetCrcs", get, config, 23, C::fixedId, false };
    static constexpr C presetCrcs { "queuePresetCrcs", set, config, 23, C::fixedId, false };
    static constexpr C requestPresetName { "queueRequestPresetName", get, config, 28, C::perModeId, false };
    static constexpr C presetName { "queuePresetName", set, config, 28, C::perModeId, false };
    static constexpr C requestVibration { "queueRequestVibration", get, config, 29, C::fixedId, false };
    static constexpr C vibration { "queueVibrationCommand", set, config, 29, C::fixedId, false };
    static constexpr C requestMetronomeMode { "queueRequestMetronomeMode", get, config, 32, C::fixedId, false };
    static constexpr C setMetronomeMode { "queueSetMetronomeMode", set, config, 32, C::fixedId, false };

    // Looper (group 7)
    static constexpr C requestTransportState { "queueRequestTransportState", get, looper, 1, C::fixedId, false };
    static constexpr C transportCommand { "queueTransportCommand", set, looper, 2, C::fixedId, true };
    static constexpr C eraseSong { "queueEraseSong", set, looper, 2, C::fixedId, false };
    static constexpr C eraseActiveLoop { "queueEraseActiveLoop", set, looper, 2, C::fixedId, false };
    static constexpr C pollTempo { "queuePollTempo", get, looper, 7, C::fixedId, false };
    static constexpr C requestTempo { "queueRequestTempo", get, looper, 7, C::fixedId, false };
    static constexpr C tempoCommand { "queueTempoCommand", set, looper, 7, C::fixedId, false };
    static constexpr C requestAnyEventsInLooper { "queueRequestAnyEventsInLooper", get, looper, 8, C::fixedId, false };
};
