#pragma once

#include "device/MivuProperties.h"

#include <string>
#include <type_traits>
#include <vector>

// Installs every change callback of a MivuProperties, each recording
// "name(arg|arg)" with its decoded arguments.
namespace recording
{
    inline std::string format (const juce::String& s) { return s.toStdString(); }
    inline std::string format (bool b) { return b ? "true" : "false"; }
    inline std::string format (float f) { return juce::String (f).toStdString(); }

    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
    std::string format (T v)
    {
        return std::to_string ((long long) v);
    }

    inline std::string format (const std::vector<juce::String>& list)
    {
        std::string s = "[";
        for (size_t i = 0; i < list.size(); ++i)
            s += (i ? "," : "") + list[i].toStdString();
        return s + "]";
    }

    inline std::string format (const std::vector<juce::uint32>& list)
    {
        std::string s = "[";
        for (size_t i = 0; i < list.size(); ++i)
            s += (i ? "," : "") + std::to_string (list[i]);
        return s + "]";
    }

    inline std::string format (const std::vector<std::pair<juce::String, juce::uint32>>& list)
    {
        std::string s = "[";
        for (size_t i = 0; i < list.size(); ++i)
            s += (i ? "," : "") + list[i].first.toStdString() + ":" + std::to_string (list[i].second);
        return s + "]";
    }
}

struct CallbackRecorder
{
    std::vector<std::string>* log;
    const char* name;

    template <typename... Args>
    void operator() (Args... args) const
    {
        std::string line = std::string (name) + "(";
        bool first = true;
        ((line += (first ? "" : "|") + recording::format (args), first = false), ...);
        log->push_back (line + ")");
    }
};

inline void recordEveryCallback (MivuProperties& p, std::vector<std::string>& log)
{
        p.onActiveModeChange = CallbackRecorder { &log, "onActiveModeChange" };
        p.onAmpVolumeChange = CallbackRecorder { &log, "onAmpVolumeChange" };
        p.onAnyEventsInLooperChange = CallbackRecorder { &log, "onAnyEventsInLooperChange" };
        p.onAutoPowerDownChange = CallbackRecorder { &log, "onAutoPowerDownChange" };
        p.onBatteryChargePercentChange = CallbackRecorder { &log, "onBatteryChargePercentChange" };
        p.onBezierCurvesChange = CallbackRecorder { &log, "onBezierCurvesChange" };
        p.onConnectionStatusChange = CallbackRecorder { &log, "onConnectionStatusChange" };
        p.onDeviceUiLockChange = CallbackRecorder { &log, "onDeviceUiLockChange" };
        p.onDfuMode = CallbackRecorder { &log, "onDfuMode" };
        p.onEraseActiveLoop = CallbackRecorder { &log, "onEraseActiveLoop" };
        p.onEraseSong = CallbackRecorder { &log, "onEraseSong" };
        p.onEventCurveAssignmentsChange = CallbackRecorder { &log, "onEventCurveAssignmentsChange" };
        p.onFirmwareVersionChange = CallbackRecorder { &log, "onFirmwareVersionChange" };
        p.onGestureCurveAssignmentsChange = CallbackRecorder { &log, "onGestureCurveAssignmentsChange" };
        p.onHardwareSerialNumberChange = CallbackRecorder { &log, "onHardwareSerialNumberChange" };
        p.onIncModifierVersion = CallbackRecorder { &log, "onIncModifierVersion" };
        p.onIncSeekerVersion = CallbackRecorder { &log, "onIncSeekerVersion" };
        p.onLoadPresetComplete = CallbackRecorder { &log, "onLoadPresetComplete" };
        p.onLoadSongComplete = CallbackRecorder { &log, "onLoadSongComplete" };
        p.onMetronomeModeChange = CallbackRecorder { &log, "onMetronomeModeChange" };
        p.onMidiModeChange = CallbackRecorder { &log, "onMidiModeChange" };
        p.onMobileMidiModeChange = CallbackRecorder { &log, "onMobileMidiModeChange" };
        p.onVibrationChange = CallbackRecorder { &log, "onVibrationChange" };
        p.onPitchBendRangeChange = CallbackRecorder { &log, "onPitchBendRangeChange" };
        p.onPresetCrcsChange = CallbackRecorder { &log, "onPresetCrcsChange" };
        p.onPresetNameChange = CallbackRecorder { &log, "onPresetNameChange" };
        p.onPresetPullComplete = CallbackRecorder { &log, "onPresetPullComplete" };
        p.onQueueProgressMessage = CallbackRecorder { &log, "onQueueProgressMessage" };
        p.onProgressMessageChange = CallbackRecorder { &log, "onProgressMessageChange" };
        p.onQuantizeChange = CallbackRecorder { &log, "onQuantizeChange" };
        p.onQueueLoadSongComplete = CallbackRecorder { &log, "onQueueLoadSongComplete" };
        p.onQueueLoadPresetComplete = CallbackRecorder { &log, "onQueueLoadPresetComplete" };
        p.onQueuePullPresetComplete = CallbackRecorder { &log, "onQueuePullPresetComplete" };
        p.onQueueSongPullComplete = CallbackRecorder { &log, "onQueueSongPullComplete" };
        p.onReloadSynthPart = CallbackRecorder { &log, "onReloadSynthPart" };
        p.onReportCommsError = CallbackRecorder { &log, "onReportCommsError" };
        p.onReportCriticalCommsError = CallbackRecorder { &log, "onReportCriticalCommsError" };
        p.onRequestAmpVolume = CallbackRecorder { &log, "onRequestAmpVolume" };
        p.onRequestAnyEventsInLooper = CallbackRecorder { &log, "onRequestAnyEventsInLooper" };
        p.onRequestBatteryChargePercent = CallbackRecorder { &log, "onRequestBatteryChargePercent" };
        p.onRequestLooperCrcs = CallbackRecorder { &log, "onRequestLooperCrcs" };
        p.onRequestPresetCrcs = CallbackRecorder { &log, "onRequestPresetCrcs" };
        p.onRequestBassPresetData = CallbackRecorder { &log, "onRequestBassPresetData" };
        p.onRequestChordsPresetData = CallbackRecorder { &log, "onRequestChordsPresetData" };
        p.onRequestDrumsPresetData = CallbackRecorder { &log, "onRequestDrumsPresetData" };
        p.onRequestLeadPresetData = CallbackRecorder { &log, "onRequestLeadPresetData" };
        p.onRequestSongData = CallbackRecorder { &log, "onRequestSongData" };
        p.onRequestTransportState = CallbackRecorder { &log, "onRequestTransportState" };
        p.onRestart = CallbackRecorder { &log, "onRestart" };
        p.onRootNoteChange = CallbackRecorder { &log, "onRootNoteChange" };
        p.onSaveComplete = CallbackRecorder { &log, "onSaveComplete" };
        p.onScaleChange = CallbackRecorder { &log, "onScaleChange" };
        p.onSendUserConfig = CallbackRecorder { &log, "onSendUserConfig" };
        p.onSongNameChange = CallbackRecorder { &log, "onSongNameChange" };
        p.onSongModifiedChange = CallbackRecorder { &log, "onSongModifiedChange" };
        p.onSongPullComplete = CallbackRecorder { &log, "onSongPullComplete" };
        p.onSpeakerEnableChange = CallbackRecorder { &log, "onSpeakerEnableChange" };
        p.onTempoChange = CallbackRecorder { &log, "onTempoChange" };
        p.onTransportCommandChange = CallbackRecorder { &log, "onTransportCommandChange" };
        p.onTransportStateChange = CallbackRecorder { &log, "onTransportStateChange" };
        p.onSendBassLoops = CallbackRecorder { &log, "onSendBassLoops" };
        p.onSendChordsLoops = CallbackRecorder { &log, "onSendChordsLoops" };
        p.onSendDrumsLoops = CallbackRecorder { &log, "onSendDrumsLoops" };
        p.onSendLeadLoops = CallbackRecorder { &log, "onSendLeadLoops" };
        p.onSendBassModifiers = CallbackRecorder { &log, "onSendBassModifiers" };
        p.onSendChordsModifiers = CallbackRecorder { &log, "onSendChordsModifiers" };
        p.onSendDrumsModifiers = CallbackRecorder { &log, "onSendDrumsModifiers" };
        p.onSendLeadModifiers = CallbackRecorder { &log, "onSendLeadModifiers" };
        p.onSendBassSeekers = CallbackRecorder { &log, "onSendBassSeekers" };
        p.onSendChordsSeekers = CallbackRecorder { &log, "onSendChordsSeekers" };
        p.onSendDrumsSeekers = CallbackRecorder { &log, "onSendDrumsSeekers" };
        p.onSendLeadSeekers = CallbackRecorder { &log, "onSendLeadSeekers" };
        p.onSendBassPatterns = CallbackRecorder { &log, "onSendBassPatterns" };
        p.onSendChordsPatterns = CallbackRecorder { &log, "onSendChordsPatterns" };
        p.onSendDrumsPatterns = CallbackRecorder { &log, "onSendDrumsPatterns" };
        p.onSendLeadPatterns = CallbackRecorder { &log, "onSendLeadPatterns" };
        p.onTuningChange = CallbackRecorder { &log, "onTuningChange" };
        p.onUpdateCommand = CallbackRecorder { &log, "onUpdateCommand" };
        p.onStartDeviceDetection = CallbackRecorder { &log, "onStartDeviceDetection" };
        p.onVolumeChange = CallbackRecorder { &log, "onVolumeChange" };
}
