#pragma once

#include "device/MetronomeMode.h"
#include "device/MivuKitPatch.h"
#include "device/MivuLoopData.h"
#include "device/MivuMixerPatch.h"
#include "device/MivuMode.h"
#include "device/MivuQuantize.h"
#include "device/MivuSynthPatch.h"
#include "device/MivuUserParams.h"
#include "device/WrapperAliveFlag.h"
#include "foundation/ValueTreeWrapper.h"

#include <functional>
#include <utility>
#include <vector>

// The device state tree ("Mivu", under the run-time root, never saved): the
// live mirror of the connected device. Components write requests into it and
// listen through their own wrapper; the engine turns the changes into
// commands and writes what the device reports back into it.
class MivuProperties : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier MivuPropertiesId { "Mivu" };

    enum ConnectionStatus : int
    {
        disconnected = 0,
        connected = 1,
        inDfuMode = 2,
        unsupportedDevice = 4
    };

    enum MidiMode : int
    {
        channelPerPart = 0, // "Channel-per-part"
        mpe = 1,            // "MPE"
        singleChannel = 2   // "Single channel"
    };

    // Root properties written with defaults when the tree is created.
    inline static const juce::Identifier AmpVolumePropertyId { "ampVolume" };
    inline static const juce::Identifier AnyEventsInLooperPropertyId { "anyEventsInLooper" };
    inline static const juce::Identifier AutoPowerDownPropertyId { "autoPowerDown" };
    inline static const juce::Identifier BatteryChargePercentPropertyId { "batteryChargePercent" };
    inline static const juce::Identifier ConnectionStatusPropertyId { "connectedStatus" };
    inline static const juce::Identifier FirmwareVersionId { "firmwareVersion" };
    inline static const juce::Identifier HardwareSerialNumberId { "hardwareSerialNumber" };
    inline static const juce::Identifier MetronomeModePropertyId { "metronomeMode" };
    inline static const juce::Identifier MidiModePropertyId { "midiMode" };
    inline static const juce::Identifier PitchBendRangePropertyId { "pitchBendRange" };
    inline static const juce::Identifier RootNotePropertyId { "rootNote" };
    inline static const juce::Identifier PresetCrcsPropertyId { "presetCrcs" };
    inline static const juce::Identifier ProgressMessageId { "progressMessage" };
    inline static const juce::Identifier ScalePropertyId { "scale" };
    inline static const juce::Identifier SongNamePropertyId { "songName" };
    inline static const juce::Identifier SongModifiedPropertyId { "modified" };
    inline static const juce::Identifier SpeakerEnablePropertyId { "speakerEnable" };
    inline static const juce::Identifier TempoPropertyId { "tempo" };
    inline static const juce::Identifier TransportStatePropertyId { "transportState" };
    inline static const juce::Identifier MobileMidiModePropertyId { "mobileMidiMode" };
    inline static const juce::Identifier TransportCommandPropertyId { "transportCommand" };
    inline static const juce::Identifier RequestTransportStatePropertyId { "requestTransportState" };
    inline static const juce::Identifier RequestAmpVolumePropertyId { "requestAmpVolume" };
    inline static const juce::Identifier RequestSongDataPropertyId { "requestSongData" };
    inline static const juce::Identifier RequestLooperCrcsPropertyId { "requestLooperCrcs" };
    inline static const juce::Identifier RequestPresetCrcsId { "requestPresetCrcs" };
    inline static const juce::Identifier DeviceUiLockPropertyId { "deviceUiLock" };
    inline static const juce::Identifier TriggerEraseActiveLoopPropertyId { "eraseActiveLoop" };
    inline static const juce::Identifier TriggerEraseSongPropertyId { "eraseSong" };
    inline static const juce::Identifier TriggerSendBassModifiersPropertyId { "bassModifiersChanged" };
    inline static const juce::Identifier TriggerSendChordsModifiersPropertyId { "chordsModifiersChanged" };
    inline static const juce::Identifier TriggerSendDrumsModifiersPropertyId { "drumsModifiersChanged" };
    inline static const juce::Identifier TriggerSendLeadModifiersPropertyId { "leadModifiersChanged" };
    inline static const juce::Identifier TriggerSendBassSeekersPropertyId { "bassSeekersChanged" };
    inline static const juce::Identifier TriggerSendChordsSeekersPropertyId { "chordsSeekersChanged" };
    inline static const juce::Identifier TriggerSendDrumsSeekersPropertyId { "drumsSeekersChanged" };
    inline static const juce::Identifier TriggerSendLeadSeekersPropertyId { "leadSeekersChanged" };
    inline static const juce::Identifier TriggerSendBassPatternsPropertyId { "bassPatternsChanged" };
    inline static const juce::Identifier TriggerSendChordsPatternsPropertyId { "chordsPatternsChanged" };
    inline static const juce::Identifier TriggerSendDrumsPatternsPropertyId { "drumsPatternsChanged" };
    inline static const juce::Identifier TriggerSendLeadPatternsPropertyId { "leadPatternsChanged" };
    inline static const juce::Identifier TriggerIncModifierVersionPropertyId { "triggerIncModifierVersion" };
    inline static const juce::Identifier TriggerIncSeekerVersionPropertyId { "triggerIncSeekerVersion" };
    inline static const juce::Identifier QueueLoadSongCompletePropertyId { "queueLoadSongComplete" };
    inline static const juce::Identifier QueueLoadPresetCompletePropertyId { "queueLoadPresetComplete" };
    inline static const juce::Identifier TriggerLoadSongCompletePropertyId { "triggerLoadSongComplete" };
    inline static const juce::Identifier TriggerLoadPresetCompletePropertyId { "triggerLoadPresetComplete" };
    inline static const juce::Identifier QueuePullSongCompletePropertyId { "queueSongPullComplete" };
    inline static const juce::Identifier TriggerSongPullCompletePropertyId { "songPullComplete" };
    inline static const juce::Identifier TriggerPresetPullCompletePropertyId { "presetPullComplete" };
    inline static const juce::Identifier UpdateCommandPropertyId { "updateCommand" };
    inline static const juce::Identifier ReportCommsErrorPropertyId { "reportCommsError" };
    inline static const juce::Identifier ReportCriticalCommsErrorPropertyId { "reportCriticalCommsError" };

    // Root properties absent until first written.
    inline static const juce::Identifier ActiveModePropertyId { "activeMode" };
    inline static const juce::Identifier VibrationPropertyId { "vibration" };
    inline static const juce::Identifier QueueProgressMessageId { "queueProgressMessage" };
    inline static const juce::Identifier QueuePullPresetCompletePropertyId { "queuePullPresetComplete" };
    inline static const juce::Identifier RequestAnyEventsInLooperId { "requestAnyEventsInLooper" };
    inline static const juce::Identifier RequestBatteryChargePercentPropertyId { "requestBatteryChargePercent" };
    inline static const juce::Identifier RequestBassPresetDataPropertyId { "requestBassPresetData" };
    inline static const juce::Identifier RequestChordsPresetDataPropertyId { "requestChordsPresetData" };
    inline static const juce::Identifier RequestDrumsPresetDataPropertyId { "requestDrumsPresetData" };
    inline static const juce::Identifier RequestLeadPresetDataPropertyId { "requestLeadPresetData" };
    inline static const juce::Identifier SendUserConfigPropertyId { "sendUserConfig" };
    inline static const juce::Identifier TriggerDfuModePropertyId { "dfuMode" };
    inline static const juce::Identifier TriggerRestartPropertyId { "restart" };
    inline static const juce::Identifier TriggerReloadSynthPartPropertyId { "triggerReloadSynthPart" };
    inline static const juce::Identifier TriggerSaveCompletePropertyId { "triggerSaveComplete" };
    inline static const juce::Identifier TriggerStartDeviceDetectionPropertyId { "triggerStartDeviceDetection" };
    inline static const juce::Identifier TriggerSendBassLoopsPropertyId { "bassLoopsChanged" };
    inline static const juce::Identifier TriggerSendChordsLoopsPropertyId { "chordsLoopsChanged" };
    inline static const juce::Identifier TriggerSendDrumsLoopsPropertyId { "drumsLoopsChanged" };
    inline static const juce::Identifier TriggerSendLeadLoopsPropertyId { "leadLoopsChanged" };

    // Child trees and their properties.
    inline static const juce::Identifier ModeTuningId { "modeTuning" };
    inline static const juce::Identifier TuningModePropertyId { "mode" };
    inline static const juce::Identifier TuningPropertyId { "tuning" };
    inline static const juce::Identifier ModeSettingsId { "ModeSettings" };
    inline static const juce::Identifier ModeSettingsModePropertyId { "mode" };
    inline static const juce::Identifier ModeSettingsQuantizePropertyId { "quantize" };
    inline static const juce::Identifier ModeSettingsVolumePropertyId { "volume" };
    inline static const juce::Identifier ModifiersId { "Modifiers" };
    inline static const juce::Identifier ModifiersModePropertyId { "modifierMode" };
    inline static const juce::Identifier ModifierChildId { "Modifier" };
    inline static const juce::Identifier ModifierChildDataPropertyId { "modifierData" };
    inline static const juce::Identifier SeekersId { "Seekers" };
    inline static const juce::Identifier SeekersModePropertyId { "seekerMode" };
    inline static const juce::Identifier SeekerChildId { "Seeker" };
    inline static const juce::Identifier SeekerChildDataPropertyId { "seekerData" };
    inline static const juce::Identifier BezierCurvesId { "BezierCurves" };
    inline static const juce::Identifier BezierCurvesModePropertyId { "bezierCurvesMode" };
    inline static const juce::Identifier BezierCurvesDataPropertyId { "bezierCurvesData" };
    inline static const juce::Identifier GestureCurveAssignmentsId { "GestureCurveAssignments" };
    inline static const juce::Identifier GestureCurveAssignmentsModePropertyId { "gestureCurveAssignmentsMode" };
    inline static const juce::Identifier GestureCurveAssignmentsDataPropertyId { "gestureCurveAssignmentsData" };
    inline static const juce::Identifier EventCurveAssignmentsId { "EventCurveAssignments" };
    inline static const juce::Identifier EventCurveAssignmentsModePropertyId { "eventCurveAssignmentsMode" };
    inline static const juce::Identifier EventCurveAssignmentsDataPropertyId { "eventCurveAssignmentsData" };
    inline static const juce::Identifier PatternsId { "Patterns" };
    inline static const juce::Identifier PatternsModePropertyId { "patternMode" };
    inline static const juce::Identifier PatternChildId { "Pattern" };
    inline static const juce::Identifier PatternChildDataPropertyId { "patternData" };
    inline static const juce::Identifier PatternChildDurationPropertyId { "patternDuration" };
    inline static const juce::Identifier LoopDataModePropertyId { "mode" };
    inline static const juce::Identifier ModePresetNameId { "modePresetName" };
    inline static const juce::Identifier PresetNameModePropertyId { "mode" };
    inline static const juce::Identifier PresetNamePropertyId { "name" };

    // The comms-error lists keep this many of the latest messages.
    static constexpr int maxCommsErrors = 1000;

    MivuProperties();
    ~MivuProperties() override;

    // Root text setters: own callbacks left out, unchanged values tell nobody.
    void setFirmwareVersion (const juce::String& version);
    void setHardwareSerialNumber (const juce::String& serialNumber);
    // Some callers pass a trailing flag to the setters below; it has no effect.
    void setSongName (const juce::String& name, bool unusedFlag = false);
    void setPresetCrcs (const std::vector<juce::uint32>& checksums);
    std::vector<juce::uint32> getPresetCrcs() const;

    // Announced even when unchanged; a new text leaves this wrapper out,
    // the same text again reaches every listener, this one included.
    void setProgressMessage (const juce::String& message);
    void queueProgressMessage (const juce::String& message, bool notifySelf);

    // Per-mode children, found by mode name; a mode without its child
    // changes nothing and reads empty.
    void setTuning (MivuMode::ModeId mode, juce::String tuning, bool unusedFlag = false);
    void setPresetName (MivuMode::ModeId mode, juce::String name);
    juce::String getPresetName (MivuMode::ModeId mode) const;
    void setBezierCurves (MivuMode::ModeId mode, juce::String data);
    void setGestureCurveAssignments (MivuMode::ModeId mode, juce::String data);
    void setEventCurveAssignments (MivuMode::ModeId mode, juce::String data);
    // Written straight on the child: a change reaches every listener, this
    // wrapper included; an unchanged value tells nobody.
    void setQuantize (MivuMode::ModeId mode, MivuQuantize::ml_quantizer_mode quantize, bool unusedFlag = false);
    void setVolume (MivuMode::ModeId mode, juce::uint8 volume);
    // Replace the mode's list, then flip its trigger so listeners see it whole.
    void setModifiers (MivuMode::ModeId mode, std::vector<juce::String> data, bool unusedFlag = false);
    void setSeekers (MivuMode::ModeId mode, std::vector<juce::String> data, bool unusedFlag = false);
    std::vector<juce::String> getRawModifierList (MivuMode::ModeId mode) const;
    std::vector<juce::String> getRawSeekerList (MivuMode::ModeId mode) const;

    // Copies a preset's or song part's patch into the live patch of its part,
    // has the engine push the part, names the mode's preset and records the
    // patch checksum in the preset checksum list.
    void setPatch (const juce::ValueTree& patch);

    // Callable from any thread: the message is recorded at once, the report
    // trigger flips on the message thread.
    void reportCommsError (juce::String message, bool notifySelf);
    void reportCriticalCommsError (juce::String message, bool notifySelf);

    // Copies of the recorded messages, oldest first.
    static juce::StringArray getCommsErrors();
    static juce::StringArray getCriticalCommsErrors();

    // The list text form of "presetCrcs": decimals joined by ",".
    static juce::String crcsToText (const std::vector<juce::uint32>& checksums);
    static std::vector<juce::uint32> crcsFromText (const juce::String& text);

    // Change callbacks, empty until an owner installs them.
    std::function<void (MivuMode::ModeId)> onActiveModeChange;
    std::function<void (juce::uint8)> onAmpVolumeChange;
    std::function<void (bool)> onAnyEventsInLooperChange;
    std::function<void (bool)> onAutoPowerDownChange;
    std::function<void (juce::uint8)> onBatteryChargePercentChange;
    std::function<void (MivuMode::ModeId, juce::String)> onBezierCurvesChange;
    std::function<void (ConnectionStatus)> onConnectionStatusChange;
    std::function<void (bool)> onDeviceUiLockChange;
    std::function<void()> onDfuMode;
    std::function<void()> onEraseActiveLoop;
    std::function<void()> onEraseSong;
    std::function<void (MivuMode::ModeId, juce::String)> onEventCurveAssignmentsChange;
    std::function<void (juce::String)> onFirmwareVersionChange;
    std::function<void (MivuMode::ModeId, juce::String)> onGestureCurveAssignmentsChange;
    std::function<void (juce::String)> onHardwareSerialNumberChange;
    std::function<void()> onIncModifierVersion;
    std::function<void()> onIncSeekerVersion;
    std::function<void()> onLoadPresetComplete;
    std::function<void()> onLoadSongComplete;
    std::function<void (e_metronome_mode)> onMetronomeModeChange;
    std::function<void (MidiMode)> onMidiModeChange;
    std::function<void (bool)> onMobileMidiModeChange;
    std::function<void (bool)> onVibrationChange;
    std::function<void (juce::uint8)> onPitchBendRangeChange;
    std::function<void (std::vector<juce::uint32>)> onPresetCrcsChange;
    std::function<void (MivuMode::ModeId, juce::String)> onPresetNameChange;
    std::function<void()> onPresetPullComplete;
    std::function<void (juce::String)> onQueueProgressMessage;
    std::function<void (juce::String)> onProgressMessageChange;
    std::function<void (MivuMode::ModeId, MivuQuantize::ml_quantizer_mode)> onQuantizeChange;
    std::function<void()> onQueueLoadSongComplete;
    std::function<void()> onQueueLoadPresetComplete;
    std::function<void()> onQueuePullPresetComplete;
    std::function<void()> onQueueSongPullComplete;
    std::function<void()> onReloadSynthPart;
    std::function<void()> onReportCommsError;
    std::function<void()> onReportCriticalCommsError;
    std::function<void()> onRequestAmpVolume;
    std::function<void()> onRequestAnyEventsInLooper;
    std::function<void()> onRequestBatteryChargePercent;
    std::function<void()> onRequestLooperCrcs;
    std::function<void()> onRequestPresetCrcs;
    std::function<void()> onRequestBassPresetData;
    std::function<void()> onRequestChordsPresetData;
    std::function<void()> onRequestDrumsPresetData;
    std::function<void()> onRequestLeadPresetData;
    std::function<void()> onRequestSongData;
    std::function<void()> onRequestTransportState;
    std::function<void()> onRestart;
    std::function<void (juce::int8)> onRootNoteChange;
    std::function<void()> onSaveComplete;
    std::function<void (juce::int8)> onScaleChange;
    std::function<void()> onSendUserConfig;
    std::function<void (juce::String)> onSongNameChange;
    std::function<void (bool)> onSongModifiedChange;
    std::function<void()> onSongPullComplete;
    std::function<void (bool)> onSpeakerEnableChange;
    std::function<void (float)> onTempoChange;
    std::function<void (juce::uint8)> onTransportCommandChange;
    std::function<void (juce::uint8)> onTransportStateChange;
    std::function<void()> onSendBassLoops;
    std::function<void()> onSendChordsLoops;
    std::function<void()> onSendDrumsLoops;
    std::function<void()> onSendLeadLoops;
    std::function<void (std::vector<juce::String>)> onSendBassModifiers;
    std::function<void (std::vector<juce::String>)> onSendChordsModifiers;
    std::function<void (std::vector<juce::String>)> onSendDrumsModifiers;
    std::function<void (std::vector<juce::String>)> onSendLeadModifiers;
    std::function<void (std::vector<juce::String>)> onSendBassSeekers;
    std::function<void (std::vector<juce::String>)> onSendChordsSeekers;
    std::function<void (std::vector<juce::String>)> onSendDrumsSeekers;
    std::function<void (std::vector<juce::String>)> onSendLeadSeekers;
    std::function<void (std::vector<std::pair<juce::String, juce::uint32>>)> onSendBassPatterns;
    std::function<void (std::vector<std::pair<juce::String, juce::uint32>>)> onSendChordsPatterns;
    std::function<void (std::vector<std::pair<juce::String, juce::uint32>>)> onSendDrumsPatterns;
    std::function<void (std::vector<std::pair<juce::String, juce::uint32>>)> onSendLeadPatterns;
    std::function<void (MivuMode::ModeId, juce::String)> onTuningChange;
    std::function<void (juce::uint8)> onUpdateCommand;
    std::function<void()> onStartDeviceDetection;
    std::function<void (MivuMode::ModeId, juce::uint8)> onVolumeChange;

    // Handles over the patch, user-parameter and looper children. No
    // callbacks are installed on them here and none of them listens until
    // its owner registers it.
    MivuSynthPatch synthPatch1; // Bass
    MivuSynthPatch synthPatch2; // Chords
    MivuSynthPatch synthPatch3; // Lead
    MivuKitPatch kitPatch;
    MivuMixerPatch mixerPatch;
    MivuUserParams userParams;
    MivuLoopData loopData1; // Bass
    MivuLoopData loopData2; // Chords
    MivuLoopData loopData3; // Lead
    MivuLoopData loopData4; // Drums

    // The live synthesiser patch of Bass, Chords or Lead; nullptr otherwise.
    MivuSynthPatch* getSynthPatch (MivuMode::ModeId mode);
    // The loop-data member of a mode 0 to 3; nullptr otherwise.
    MivuLoopData* getLoopDataMember (MivuMode::ModeId mode);

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;
    void processValueTree() override;

private:
    juce::ValueTree findModeChild (const juce::Identifier& type, const juce::Identifier& modeProperty,
                                   MivuMode::ModeId mode) const;
    void replaceListChildren (const juce::Identifier& listType, const juce::Identifier& modeProperty,
                              const juce::Identifier& childType, const juce::Identifier& dataProperty,
                              MivuMode::ModeId mode, const std::vector<juce::String>& data);
    std::vector<juce::String> getListData (const juce::Identifier& listType, const juce::Identifier& modeProperty,
                                           const juce::Identifier& dataProperty, MivuMode::ModeId mode) const;
    void writeUpdateCommand (int part);
    void postReportToggle (const juce::Identifier& trigger, bool notifySelf);
    bool dispatchRootProperty (const juce::Identifier& id);

    static void appendBounded (juce::StringArray& list, const juce::String& message);

    inline static juce::StringArray commsErrors;
    inline static juce::StringArray criticalCommsErrors;
    inline static juce::CriticalSection commsErrorsCS;
    inline static juce::CriticalSection criticalCommsErrorsCS;

    WrapperAliveFlag aliveFlag;

    JUCE_DECLARE_NON_COPYABLE (MivuProperties)
};

// The mode's "LoopData" child of a device tree (shared, not a copy), or an
// invalid tree.
juce::ValueTree getLoopData (MivuMode::ModeId mode, juce::ValueTree tree);
