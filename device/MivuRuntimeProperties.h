#pragma once

#include "device/WrapperAliveFlag.h"
#include "foundation/ValueTreeWrapper.h"

#include <functional>

// Link and firmware-update state that the device never sees ("MivuRuntime",
// under the run-time root, never saved). Every component builds its own
// wrapper over the one tree. The tree is written on the message thread only:
// from other threads use the posting setters below.
class MivuRuntimeProperties : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier MivuRuntimePropertiesId { "MivuRuntime" };

    inline static const juce::Identifier SerialPortNameId { "serialPortName" };
    inline static const juce::Identifier FirmwareUpdateInfoDownloadedId { "firmwareUpdateInfoDownloaded" };
    inline static const juce::Identifier FirmwareUploadRunningId { "firmwareUploadRunning" };
    inline static const juce::Identifier FirmwareUploadProgressPropertyId { "firmwareUploadProgress" };
    inline static const juce::Identifier FirmwareUploadStatusPropertyId { "firmwareUploadStatus" };
    inline static const juce::Identifier FirmwareUploadCancelTriggerPropertyId { "firmwareUploadCancel" };
    inline static const juce::Identifier FirmwareUploadLogId { "firmwareUploadLog" };
    inline static const juce::Identifier UsingLegacyCommsFormatId { "usingLegacyCommsFormat" };
    inline static const juce::Identifier OnConnectedDeviceSongNameReceivedId { "onConnectedDeviceSongNameReceivedId" };
    // A port the device may sit behind that exists but could not be opened
    // for a reason the user can mend (no permission, or busy): "<errno> <path>",
    // empty while there is none. Written by the engine, told by the screens.
    inline static const juce::Identifier SerialPortOpenProblemId { "serialPortOpenProblem" };

    // Reported on connection in place of a song name that was not valid text;
    // such a song goes by the name of a new song.
    inline static const juce::String NoValidSongName { "<novalidsongname>" };
    inline static const juce::String NameOfSongWithoutValidName { "New Song" };

    // Declared for other components; nothing here reads or writes them.
    inline static const juce::Identifier FirmwareUploadErrorId { "firmwareUploadError" };
    inline static const juce::Identifier InitialSongScanCompletePropertyId { "initialSongScanComplete" };
    inline static const juce::Identifier SaveEditBufferId { "SaveEditBufferToggle" };

    // The only texts written to "firmwareUploadStatus".
    inline static const juce::String FirmwareUploadStatusIdle { "Idle" };
    inline static const juce::String FirmwareUploadStatusDownloadingInfo { "Downloading Update Info" };
    inline static const juce::String FirmwareUploadStatusDownloadingUpdate { "Downloading Update" };
    inline static const juce::String FirmwareUploadStatusExtractingUpdate { "Extracting Update" };
    inline static const juce::String FirmwareUploadStatusDownloadingUpdaterUtilities { "Downloading Updater Utilities" };
    inline static const juce::String FirmwareUploadStatusUploading { "Uploading Firmware" };
    inline static const juce::String FirmwareUploadStatusSuccess { "Upload Successful" };
    inline static const juce::String FirmwareUploadStatusFailed { "Upload Failed" };
    inline static const juce::String FirmwareUploadStatusCancelled { "Upload Canceled" };
    // A quit waits for the file being flashed.
    inline static const juce::String FirmwareUploadStatusFinishingBeforeQuit { "Finishing Upload Before Quit" };

    // What "serialPortOpenProblem" holds; error 0 for none.
    struct SerialPortOpenProblem
    {
        juce::String port;
        int error = 0;

        bool isProblem() const noexcept { return error != 0 && port.isNotEmpty(); }
        bool operator== (const SerialPortOpenProblem& other) const { return port == other.port && error == other.error; }
        bool operator!= (const SerialPortOpenProblem& other) const { return ! operator== (other); }
    };

    static juce::String toText (const SerialPortOpenProblem& problem);
    static SerialPortOpenProblem serialPortOpenProblemFrom (const juce::String& text);

    MivuRuntimeProperties();
    ~MivuRuntimeProperties() override;

    // Callable from any thread: the write is posted to the message thread
    // and lands there, leaving this wrapper's own callbacks out. The trailing
    // flag some callers pass has no effect.
    void setFirmwareUploadStatus (juce::String status, bool unusedFlag = false);

    // Callable from any thread, like the status: "firmwareUploadRunning"
    // (announced even when unchanged while running), the update-info flag and
    // the upload-log trigger are written on the message thread, so their
    // callbacks run there.
    void setFirmwareUploadRunning (bool running);
    void setFirmwareUpdateInfoDownloaded (bool downloaded);
    void toggleFirmwareUploadLog();

    // Written at once on the caller's thread, own callbacks left out.
    void setSerialPortName (const juce::String& name);
    // Written at once (message thread); only a change is announced.
    void setSerialPortOpenProblem (const SerialPortOpenProblem& problem);
    SerialPortOpenProblem getSerialPortOpenProblem() const;
    // Announced even when unchanged: every connection is news, also one to a
    // device holding the song of the last.
    void setOnConnectedDeviceSongName (const juce::String& name);

    std::function<void (juce::String)> onSerialPortNameChange;
    std::function<void (bool)> onFirmwareUpdateInfoDownloadedChange;
    std::function<void (bool)> onFirmwareUploadRunningChange;
    std::function<void (juce::int16, juce::int16)> onFirmwareUploadProgressChange;
    // Delivered by a posted call, with the value current when it runs.
    std::function<void (juce::String)> onFirmwareUploadStatusChange;
    std::function<void()> onFirmwareUploadCancel;
    std::function<void()> onFirmwareUploadLog;
    std::function<void (bool)> onUsingLegacyCommsFormatChange;
    std::function<void (juce::String)> onConnectedDeviceSongNameReceived;
    std::function<void (SerialPortOpenProblem)> onSerialPortOpenProblemChange;

    // "a,b" as two numbers; a missing or non-numeric token gives 0.
    static std::pair<juce::int16, juce::int16> parseProgress (const juce::String& text);

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    WrapperAliveFlag aliveFlag;

    JUCE_DECLARE_NON_COPYABLE (MivuRuntimeProperties)
};
