#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "device/WrapperAliveFlag.h"
#include "firmware/FlashingToolHost.h"
#include "foundation/RuntimeProperties.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class FirmwareUpdaterUtility;

// The process-wide firmware update service and its thread "FW Update Thread".
// Each start of the thread makes one pass: it reads the firmware feed, then
// downloads and checks a requested bundle, unpacks it, fetches the flashing
// tools and flashes every firmware file through their drivers, putting the
// device into firmware-update mode before a DFU file and waiting for it to
// come back between files. It reports through the device runtime tree (a
// status text, a running flag, a trigger that the log changed) and its upload
// log, which is also written to "FWUpdateLog.txt".
//
// Every tree write of the service thread is posted to the message thread, in
// order. A pass works on its own copy of the request, so a request made
// meanwhile never changes what the pass uses; it is served by another pass
// once the running one ends.
class FirmwareUpdaterService : public juce::Thread,
                               public FlashingToolHost
{
public:

    // One item of the firmware feed.
    struct AvailableUpdate
    {
        juce::String version;
        juce::Time pubDate;
        juce::URL url;
        juce::int64 length = 0;
        juce::URL releaseNotesLink;
        juce::String sha256;
    };

    // The feed's order, newest first: negative when a comes before b.
    struct UpdatesComparator
    {
        static int compareElements (const AvailableUpdate* a, const AvailableUpdate* b);
    };

    // A feed as read from its address: its items newest first, and the
    // digests of the flashing-tool archives it lists (archive path to
    // SHA-256). The application's own update feed has the same form.
    struct FeedRead
    {
        enum Status { noAnswer, notAFeed, read };
        Status status = noAnswer;
        juce::OwnedArray<AvailableUpdate> updates;
        std::map<juce::String, juce::String> archiveDigests;
    };

    // Reads a feed with a plain GET through CheckedFetch (redirects checked,
    // at most maxFeedBytes); an answer that is not 2xx is no answer, and a
    // failure is logged naming `what`. The calling thread waits, within
    // CheckedFetch's limits; on a juce::Thread its exit signal ends the wait.
    static FeedRead readFeed (const juce::URL& url, const juce::String& what = "firmware feed");
    // Reads a feed's text: notAFeed when it is not XML.
    static FeedRead parseFeed (const juce::String& text);

    // The version order of isUpdateAvailable, for any two versions.
    static bool isNewerVersion (const juce::String& currentVersion, const juce::String& newestVersion);

    // Unpacks a bundle into the folder, which exists, and lists the files
    // directly in it, as a pass flashes them. False for what is no archive,
    // an empty one, or one with an entry that cannot be written inside the
    // folder or is a link; the folder may then hold part of the bundle.
    static bool extractBundle (const juce::MemoryBlock& bundle, const juce::File& folder,
                               juce::Array<juce::File>& files);

    // Bundles longer than this are refused unread.
    static constexpr juce::int64 maxBundleBytes = 256 * 1024 * 1024;
    // A feed lists versions: far more than any real one holds is not a feed.
    static constexpr juce::int64 maxFeedBytes = 4 * 1024 * 1024;

    // The time limit of each flashing command (FirmwareUpdaterUtility's
    // default); tests shorten it.
    void setFlashingCommandTimeout (int milliseconds);

    // The single instance, built by the first call. A call that brings the
    // data folder and the run-time root completes an instance that an
    // earlier call built without them (the engine's check may come first);
    // after that the arguments are ignored. Any thread; the trees are
    // attached on the message thread.
    static FirmwareUpdaterService& getInstance (juce::File appDataFolder = {},
                                                juce::ValueTree appTree = {},
                                                juce::ValueTree runtimeRoot = {});

    // For tests and the application's shut-down: stops and destroys the
    // instance (the log file is written first), so the next getInstance
    // builds a fresh one. Message thread.
    static void resetInstance();

    // True while the instance, if there is one, is flashing a file: a quit
    // must not cut that short. Any thread.
    static bool isFlashingAFile();

    // A quit the application agreed to (message thread). An update that has
    // begun flashing puts it off and runs to its last file (a quit without
    // prompts, the session ending, waits only for the file being flashed);
    // the service then writes "quitState" 1. True when it put the quit off.
    // Otherwise a pass that has not reached the device yet starts nothing
    // more. A quit asked for and then refused never gets here.
    static bool putOffAgreedQuit();

    ~FirmwareUpdaterService() override;

    //==============================================================================
    // Requests, from the message thread.

    // Where the feed is; the next pass reads it.
    void setFeedUrl (const juce::URL& url);
    // Flash the feed's version through the given serial port; starts a pass.
    void requestUpdate (const juce::String& version, const juce::String& serialPortName);
    // Forgets the requested version, the files and the bundle.
    void clearUpdate();
    // Flash the files the user chose: folders (their firmware files; the
    // others are named in the log), bundles (".zip" not named "esp32"), or
    // firmware files a driver takes. Starts a pass when every file was
    // taken; otherwise reports the first that was not, or a folder without
    // firmware.
    void updateFromFiles (const juce::Array<juce::File>& files, const juce::String& serialPortName);
    // True while a request waits for its pass or a pass works on one.
    bool isRequestPending();

    //==============================================================================
    // The feed.

    // True when the feed's newest version is newer than this one, of the same
    // number of parts; a version of zeros (or "-.-.-") never has an update.
    bool isUpdateAvailable (const juce::String& currentVersion);
    // The newest version of the feed, or an empty text.
    juce::String getLatestVersion();
    // A copy of the feed's items, newest first.
    juce::Array<AvailableUpdate> getAvailableUpdates();
    // Each part read as a number from its start ("-" gives 0).
    static juce::Array<int> splitVersionString (const juce::String& text);

    //==============================================================================
    // The upload log.

    // Every line, each followed by "\n".
    juce::String getUploadLog() const;
    // Adds a line "1 Feb 2023 3:07:05pm - text" and tells the screens.
    void logMessage (const juce::String& text);
    // Logs the text, sets the status "Upload Failed" and logs that too.
    void reportError (const juce::String& text);
    // Writes the log to "FWUpdateLog.txt" in the data folder, lines ending "\r\n".
    void writeLogToFile();

    //==============================================================================
    // The flashing tools on this machine.

    // Makes the tool available in the update utilities folder, at the
    // folder's child named by the tool driver's executableRelativePath.
    // Returns an empty text on success, otherwise what went wrong
    // ("unknown utility requested" for a value that names no tool).
    // Calls from several threads are serialised.
    juce::String extractFwUpdateUtility (FwUtility which);

    // True when the tool is installed on this machine: a path is configured
    // for it, or it has a default on PATH that is found there. Such a tool is
    // linked into a utilities folder, never downloaded.
    bool hasLocalUtility (FwUtility which) override;
    // Links the local tool into the given utilities folder as extraction does
    // into the service's own; returns what went wrong, or an empty text.
    juce::String installLocalUtility (FwUtility which, const juce::File& utilitiesFolder) override;

    // The application data folder's "UpdateUtilities" (none while the
    // instance has no folder).
    juce::File getUpdateUtilitiesFolder() const;

    // Where a tool is installed. Without a configured path dfu-util is the
    // first "dfu-util" in the absolute folders of PATH; the other tools have
    // no default. An empty file clears the setting.
    void setUtilityPath (FwUtility which, const juce::File& executable);

private:
    FirmwareUpdaterService();

    // What one pass works on, copied under requestLock.
    struct Request
    {
        juce::String version, serialPortName;
        juce::Array<juce::File> files;
        std::shared_ptr<const juce::MemoryBlock> bundle;
        juce::String bundleName;   // where the bundle came from, for the log
        bool filesAreExtracted = false;
        bool fromFeed = false;     // requestUpdate made it, with or without a version

        bool isEmpty() const { return ! fromFeed && files.isEmpty() && bundle == nullptr; }
    };

    void complete (const juce::File& appDataFolder, juce::ValueTree runtimeRoot);
    void attachTrees (juce::ValueTree runtimeRoot);

    void run() override;
    void makePass (Request request, const juce::String& feedProblem);
    // Reads the feed; returns what went wrong, or an empty text.
    juce::String downloadAvailableUpdates();
    bool downloadRequestedBundle (Request& request);
    bool unpackBundle (Request& request);
    // The files a driver takes; the others are named in the log.
    juce::Array<juce::File> firmwareFilesAmong (const juce::Array<juce::File>& files);
    void performUpdates (Request& request);
    bool performUpdate (FirmwareUpdaterUtility& driver, const juce::File& file, const Request& request);
    void startPassIfIdle();

    bool quitAgreed();
    void letQuitProceed();

    void setStatus (const juce::String& status);
    void toggleDeviceTrigger (const juce::Identifier& trigger);
    // Sleeps one second at a time, at most `seconds` times, until the
    // condition holds or the thread is asked to exit; true when it holds.
    bool waitFor (int seconds, const std::function<bool()>& condition);
    juce::String archiveDigestFor (const juce::String& archivePath);

    juce::File resolveUtility (FwUtility which, juce::String& problem) const;
    juce::String installUtility (FwUtility which, const juce::File& utilitiesFolder);

    mutable std::mutex folderLock;
    juce::File updateUtilitiesFolder;
    bool completed = false;

    juce::URL firmwareFeedUrl;
    std::atomic<bool> feedCheckRequested { true };

    juce::ReadWriteLock requestLock;
    juce::String requestedVersion;
    juce::String serialPortName;
    juce::Array<juce::File> updateFiles;
    std::shared_ptr<const juce::MemoryBlock> downloadedBundle;
    std::atomic<bool> filesAreExtracted { false };
    juce::String downloadedBundleName;
    bool updateRequested = false;  // requestUpdate was called, with or without a version
    bool passRequested = false;  // a request came for a pass not yet begun
    bool loopActive = false;     // the thread is in or about to enter its passes
    std::atomic<bool> requestInPass { false };

    // Set while a driver's tool works on a file; changed and read with the
    // exit request under flashLock, so a quit either waits for the file or
    // stops the pass before the tool starts.
    std::mutex flashLock;
    bool flashingFile = false;
    juce::String fileInFlash;
    // From the first file flashed to the end steps: the update has begun.
    bool updateUnderway = false;
    std::atomic<bool> quitWaiting { false };
    // The waiting quit ends the update after the file being flashed.
    std::atomic<bool> quitEndsUpdate { false };
    std::atomic<int> flashingCommandTimeoutMs;
    // A flashing stage logged lines the log file does not hold yet.
    std::atomic<bool> logFileBehind { false };

    juce::CriticalSection updatesLock;
    juce::OwnedArray<AvailableUpdate> availableUpdates;
    std::map<juce::String, juce::String> archiveDigests;  // archive path to SHA-256, from the feed

    MivuProperties deviceProperties;
    MivuRuntimeProperties deviceRuntimeProperties;
    RuntimeProperties runtimeProperties;
    std::atomic<int> connectionStatus { 0 };

    juce::ReadWriteLock logLock;
    juce::StringArray uploadLog;

    std::mutex utilityLock;
    std::map<int, juce::File> configuredPaths;
    juce::String lastLoggedProblem;

    WrapperAliveFlag aliveFlag;

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdaterService)
};
