#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Where each tool's archive lies under the cloud host's flashing-tools folder.
// The Linux builds are what this platform fetches; the macOS names stay for
// the ESP32 programmer's choice by operating-system version.
namespace FlashingToolArchives
{
    inline const juce::String dfuUtil { "dfu-util/linux/dfu-util-linux.zip" };
    inline const juce::String capsense { "capsense-util/linux/capsense_bootloader-linux.zip" };
    inline const juce::String esp32Linux { "esp32-util/linux/esp32-firmware-updater-linux.zip" };
    inline const juce::String esp32Mac12 { "esp32-util/osx/esp32-firmware-updater-mac_12.zip" };
    inline const juce::String esp32Mac11 { "esp32-util/osx/esp32-firmware-updater-mac_11.zip" };
    inline const juce::String esp32Mac1012 { "esp32-util/osx/esp32-firmware-updater-mac_10.12.zip" };
}

// Driver of one external flashing tool, run as a child process. Drivers never
// throw and show nothing: errors go to onError, progress and tool output to
// onLog. A driver object is used by one thread at a time; its callbacks run there.
class FlashingToolHost;

class FirmwareUpdaterUtility
{
public:
    using SleepFunction = std::function<void (int milliseconds)>;

    virtual ~FirmwareUpdaterUtility() = default;

    // Error texts; when empty, errors are reported nowhere.
    std::function<void (const juce::String&)> onError;
    // Progress lines, the command lines run ("Executing: ...") and forwarded tool output.
    std::function<void (const juce::String&)> onLog;

    // The tool's archive on the cloud host (empty while no host is set), and
    // its path under the host's flashing-tools folder (FlashingToolArchives).
    juce::URL updaterUrl;
    juce::String archivePath;
    // The tool's executable relative to the update utilities folder: folder, "/", file name.
    juce::String executableRelativePath;
    // The tool's executable; getUpdater points it into the utilities folder.
    juce::File updaterExecutable;
    // Display name, appended to error texts.
    juce::String name;
    // The result of the last getUpdater; a driver that never fetched counts as available.
    bool updaterAvailable = true;
    // Lower-case hex SHA-256 of the archive as the firmware feed lists it. A
    // downloaded archive is installed only when it matches; without a digest
    // nothing is downloaded.
    juce::String expectedArchiveSha256;

    // Whose locally installed tools getUpdater links in; none: the process's
    // update service.
    FlashingToolHost* localTools = nullptr;

    // Pacing of the tool's commands (juce::Time::getMillisecondCounter).
    juce::uint32 lastCommandTime = 0;
    juce::uint32 minCommandInterval = 1000;

    // How long one flashing command may run before its tool is ended.
    static constexpr int flashingCommandTimeoutMs = 10 * 60 * 1000;
    int commandTimeoutMs = flashingCommandTimeoutMs;
    // The last command ran out of its time and was ended.
    bool lastCommandTimedOut = false;

    // The flashing-tools folder on the cloud host, ending in "UpdateUtilities/",
    // or an empty text while no host is set.
    static juce::String fwUpdaterUtilitiesUrlPrefix();

    // Flashes one firmware file. The thread is only asked whether it should exit.
    virtual bool performUpdate (const juce::String& serialPortName, const juce::File& firmwareFile,
                                juce::Thread* thread) = 0;
    // The file extensions, with their dot, that this driver flashes.
    virtual juce::StringArray getAllowedExtensions() const = 0;
    // True when the device must wait in firmware-update (DFU) mode.
    virtual bool isDfuRequired() const { return false; }
    // True when the file's extension (from its last ".") is one of the allowed
    // ones, compared case-sensitively.
    virtual bool isRelevantFirmware (const juce::File& file);

    // Makes the tool ready in the utilities folder and returns its executable,
    // or an empty file on failure; sets updaterAvailable. A tool installed on
    // this machine (a configured path, dfu-util on PATH) is linked in and
    // never downloaded. Otherwise the archive is fetched from the cloud host,
    // checked against expectedArchiveSha256, unpacked beside the tool folder
    // and swapped in; any failure leaves the working tool folder as it was.
    // Blocks the calling thread.
    juce::File getUpdater (const juce::File& utilitiesFolder);

    // The result of executeCommand when the tool gave no exit status: it
    // could not be started, a signal ended it, or it ran out of time.
    static constexpr int noExitStatus = -1;

    // Runs updaterExecutable with the given arguments, never through a shell:
    // the executable's full path is put first in the caller's list, and empty
    // arguments are left out of what the tool receives. A command started
    // within minCommandInterval of the previous one first sleeps the whole
    // interval. Standard output and error are merged; every line ("\n" or
    // "\r" ends one, and a last line without an ending is delivered too) goes
    // to lineCallback, if set, on this thread as it arrives. Blocks until the
    // tool has exited; with a time-out (ms, -1 for none) a tool still running
    // then is stopped. Returns its exit status (0 to 255), or noExitStatus.
    int executeCommand (juce::StringArray& arguments,
                        const std::function<void (const juce::String&)>& lineCallback,
                        int timeoutMs = -1);

    // Sends the folder's path and everything under it to onLog.
    void dumpDirectoryContentsToLog (juce::File folder);

    // Every wait of the drivers and the update service goes through here. The
    // default sleeps the calling thread and, on a juce::Thread, ends at once
    // when the thread is asked to exit. Tests replace it to scale the waits.
    static void sleep (int milliseconds);
    static void setSleepFunction (SleepFunction function);

    class ScopedSleepFunction
    {
    public:
        explicit ScopedSleepFunction (SleepFunction function);
        ~ScopedSleepFunction();

        ScopedSleepFunction (const ScopedSleepFunction&) = delete;
        ScopedSleepFunction& operator= (const ScopedSleepFunction&) = delete;

    private:
        SleepFunction previous;
    };

    // The archive request's connection time-out.
    static constexpr int archiveConnectionTimeoutMs = 10000;
    // Larger archives are refused unread.
    static constexpr juce::int64 maxArchiveBytes = 256 * 1024 * 1024;

    // A new folder in the system's temporary folder, readable by this user
    // only, under a name nobody else can take first; empty on failure.
    static juce::File makePrivateTemporaryFolder (const juce::String& prefix);

    // "If-Modified-Since" text of a time: an HTTP date, in GMT with English names.
    static juce::String httpDate (juce::Time time);

protected:
    FirmwareUpdaterUtility() = default;

    // Which tool this is, for the locally installed tools of the update service.
    virtual int utilityKind() const = 0;

    void reportError (const juce::String& text) const;
    void log (const juce::String& text) const;

    // The flashing of the serial-port tools: false at once without the file,
    // the tool or when the thread is asked to exit; otherwise one command
    // within commandTimeoutMs, its lines forwarded to onLog, true exactly for
    // exit code 0.
    bool runFlashingCommand (juce::StringArray arguments, const juce::File& firmwareFile, juce::Thread* thread);

    // updaterUrl from the cloud host and the driver's archive path.
    void setArchivePath (const juce::String& archivePath);

private:
    enum class Fetch { installed, keptOld, failed };
    Fetch downloadAndInstall (const juce::File& toolFolder, const juce::File& utilitiesFolder);

    bool commandStarted = false;

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdaterUtility)
};
