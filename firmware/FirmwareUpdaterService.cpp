#include "firmware/FirmwareUpdaterService.h"
#include "foundation/SignalStack.h"

#include "firmware/CapsenseUpdaterUtility.h"
#include "firmware/DfuUpdaterUtility.h"
#include "firmware/Esp32UpdaterUtility.h"
#include "foundation/DebugLog.h"
#include "foundation/SafeFileOperations.h"
#include "foundation/OutsideText.h"
#include "foundation/ValueTreeHelpers.h"
#include "platform/CheckedFetch.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace
{
    std::mutex& instanceLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::unique_ptr<FirmwareUpdaterService>& instanceHolder()
    {
        static std::unique_ptr<FirmwareUpdaterService> instance;
        return instance;
    }

    struct UtilityLocation
    {
        juce::String relativePath;   // under the update utilities folder
        juce::String defaultOnPath;  // looked up on PATH when no path is configured
    };

    // The relative paths are those of the tool drivers.
    UtilityLocation locationOf (FirmwareUpdaterService::FwUtility which)
    {
        switch (which)
        {
            case FirmwareUpdaterService::esp32Programmer:
                return { Esp32UpdaterUtility().executableRelativePath, {} };
            case FirmwareUpdaterService::dfuUtil:
                return { DfuUpdaterUtility().executableRelativePath, "dfu-util" };
            case FirmwareUpdaterService::capsense:
                return { CapsenseUpdaterUtility().executableRelativePath, {} };
            case FirmwareUpdaterService::firmwareBundle:
                break;
        }
        return {};
    }

    bool isExecutableFile (const juce::File& file)
    {
        return file.existsAsFile() && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
    }

    // Relative entries of PATH (".", empty) are skipped: they would make the
    // tool depend on whatever folder the application was started from.
    juce::File findOnPath (const juce::String& programName)
    {
        const char* path = std::getenv ("PATH");
        if (path == nullptr)
            return {};

        for (const auto& folder : juce::StringArray::fromTokens (juce::String::fromUTF8 (path), ":", {}))
        {
            if (! folder.startsWithChar ('/'))
                continue;

            const auto candidate = juce::File (folder).getChildFile (programName);
            if (isExecutableFile (candidate))
                return candidate;
        }
        return {};
    }

    juce::String linkTargetOf (const juce::File& link)
    {
        char buffer[4096];
        const auto length = ::readlink (link.getFullPathName().toRawUTF8(), buffer, sizeof (buffer));
        return length > 0 && (size_t) length < sizeof (buffer) ? juce::String::fromUTF8 (buffer, (int) length)
                                                                : juce::String();
    }
}

namespace
{
    // Drivers handed no host of their own use the process's service.
    const bool namedAsProcessHost = []
    {
        FlashingToolHost::setProcessHost ([]() -> FlashingToolHost& { return FirmwareUpdaterService::getInstance(); });
        return true;
    }();
}

FirmwareUpdaterService& FirmwareUpdaterService::getInstance (juce::File appDataFolder,
                                                             juce::ValueTree /*appTree*/,
                                                             juce::ValueTree runtimeRoot)
{
    std::lock_guard<std::mutex> guard (instanceLock());
    auto& instance = instanceHolder();
    if (instance == nullptr)
    {
        instance.reset (new FirmwareUpdaterService());
        if (appDataFolder == juce::File())
            DebugLog ("FirmwareUpdaterService", "created without an application data folder: no update utilities folder");
    }

    if (appDataFolder != juce::File() || runtimeRoot.isValid())
        instance->complete (appDataFolder, runtimeRoot);

    return *instance;
}

void FirmwareUpdaterService::resetInstance()
{
    std::unique_ptr<FirmwareUpdaterService> old;
    {
        std::lock_guard<std::mutex> guard (instanceLock());
        old = std::move (instanceHolder());
    }
}

bool FirmwareUpdaterService::isFlashingAFile()
{
    std::lock_guard<std::mutex> guard (instanceLock());
    auto& instance = instanceHolder();
    if (instance == nullptr)
        return false;

    const std::lock_guard<std::mutex> flashing (instance->flashLock);
    return instance->flashingFile;
}

bool FirmwareUpdaterService::putOffAgreedQuit()
{
    FirmwareUpdaterService* instance = nullptr;
    {
        std::lock_guard<std::mutex> guard (instanceLock());
        instance = instanceHolder().get();
    }

    // The instance is only reset on the message thread, where this runs.
    return instance != nullptr && instance->quitAgreed();
}

FirmwareUpdaterService::FirmwareUpdaterService()
    : juce::Thread ("FW Update Thread"),
      flashingCommandTimeoutMs (FirmwareUpdaterUtility::flashingCommandTimeoutMs)
{
    deviceProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        connectionStatus = (int) status;
    };

    deviceRuntimeProperties.onSerialPortNameChange = [this] (juce::String name)
    {
        const juce::ScopedWriteLock lock (requestLock);
        if (serialPortName.isEmpty())
            serialPortName = name;
    };

    deviceRuntimeProperties.onFirmwareUploadCancel = [this] { signalThreadShouldExit(); };
}

void FirmwareUpdaterService::complete (const juce::File& appDataFolder, juce::ValueTree runtimeRoot)
{
    {
        std::lock_guard<std::mutex> guard (folderLock);
        if (completed)
            return;
        if (appDataFolder != juce::File())
        {
            updateUtilitiesFolder = appDataFolder.getChildFile ("UpdateUtilities");
            completed = true;
        }
    }

    if (runtimeRoot.isValid())
        ValueTreeHelpers::callOnMessageThread ([this, token = aliveFlag.getToken(), runtimeRoot]
        {
            if (WrapperAliveFlag::isAlive (token))
                attachTrees (runtimeRoot);
        });
}

void FirmwareUpdaterService::attachTrees (juce::ValueTree runtimeRoot)
{
    if (deviceProperties.isWrapping() && deviceRuntimeProperties.isWrapping())
        return;

    deviceProperties.wrap (runtimeRoot);
    deviceRuntimeProperties.wrap (runtimeRoot);
    runtimeProperties.wrap (runtimeRoot);
    deviceProperties.startListening();
    deviceRuntimeProperties.startListening();
    runtimeProperties.startListening();

    if (deviceProperties.isWrapping())
        connectionStatus = (int) deviceProperties.getValueTree().getProperty (MivuProperties::ConnectionStatusPropertyId, 0);

    if (deviceRuntimeProperties.isWrapping())
    {
        const juce::ScopedWriteLock lock (requestLock);
        if (serialPortName.isEmpty())
            serialPortName = deviceRuntimeProperties.getValueTree()
                                 .getProperty (MivuRuntimeProperties::SerialPortNameId).toString();
    }
}

FirmwareUpdaterService::~FirmwareUpdaterService()
{
    // The waits end at once on the exit request; a tool that is running is
    // let finish (within its time limit), as a half-flashed processor is
    // worse than a late exit. The log file is written after, so it holds how
    // the pass ended; a run without a flashing stage leaves it alone.
    signalThreadShouldExit();
    stopThread (-1);

    if (logFileBehind)
        writeLogToFile();
}

void FirmwareUpdaterService::setFlashingCommandTimeout (int milliseconds)
{
    flashingCommandTimeoutMs = milliseconds;
}

juce::File FirmwareUpdaterService::getUpdateUtilitiesFolder() const
{
    std::lock_guard<std::mutex> guard (folderLock);
    return updateUtilitiesFolder;
}

void FirmwareUpdaterService::setUtilityPath (FwUtility which, const juce::File& executable)
{
    std::lock_guard<std::mutex> guard (utilityLock);
    if (executable == juce::File())
        configuredPaths.erase ((int) which);
    else
        configuredPaths[(int) which] = executable;
}

juce::File FirmwareUpdaterService::resolveUtility (FwUtility which, juce::String& problem) const
{
    const auto location = locationOf (which);
    const auto configured = configuredPaths.find ((int) which);

    juce::File tool;
    if (configured != configuredPaths.end())
        tool = configured->second;
    else if (location.defaultOnPath.isNotEmpty())
        tool = findOnPath (location.defaultOnPath);

    if (tool == juce::File())
    {
        problem = "Unable to find utility";
        if (location.defaultOnPath.isNotEmpty())
            problem << " - " << location.defaultOnPath << " is not on PATH";
        return {};
    }

    if (! isExecutableFile (tool))
    {
        problem = "Unable to find executable utility - " + tool.getFullPathName();
        return {};
    }

    return tool;
}

bool FirmwareUpdaterService::hasLocalUtility (FwUtility which)
{
    std::lock_guard<std::mutex> guard (utilityLock);
    if (configuredPaths.count ((int) which) > 0)
        return true;
    const auto location = locationOf (which);
    return location.defaultOnPath.isNotEmpty() && findOnPath (location.defaultOnPath) != juce::File();
}

juce::String FirmwareUpdaterService::installLocalUtility (FwUtility which, const juce::File& utilitiesFolder)
{
    std::lock_guard<std::mutex> guard (utilityLock);
    return installUtility (which, utilitiesFolder);
}

juce::String FirmwareUpdaterService::installUtility (FwUtility which, const juce::File& utilitiesFolder)
{
    if (which < esp32Programmer || which > firmwareBundle)
        return "unknown utility requested";

    const auto location = locationOf (which);
    if (location.relativePath.isEmpty())
        return "Unable to find utility";

    juce::String problem;
    const auto tool = resolveUtility (which, problem);
    if (tool == juce::File())
        return problem;

    if (utilitiesFolder == juce::File())
        return "No update utilities folder to extract to";

    const auto linkFile = utilitiesFolder.getChildFile (location.relativePath);
    const auto toolFolder = linkFile.getParentDirectory();

    if (! toolFolder.createDirectory())
        return "Could not create " + toolFolder.getFullPathName();

    // The configured tool may already be the file in the folder.
    if (tool.getFullPathName() == linkFile.getFullPathName()
        || linkTargetOf (linkFile) == tool.getFullPathName())
        return {};

    // Link beside it, then rename over: a check running the tool at the same
    // moment sees the old link or the new one, never none.
    const auto temporaryLink = toolFolder.getNonexistentChildFile ("." + linkFile.getFileName(), ".link", false);
    if (::symlink (tool.getFullPathName().toRawUTF8(), temporaryLink.getFullPathName().toRawUTF8()) != 0
        || ::rename (temporaryLink.getFullPathName().toRawUTF8(), linkFile.getFullPathName().toRawUTF8()) != 0)
    {
        const juce::String reason (std::strerror (errno));
        ::unlink (temporaryLink.getFullPathName().toRawUTF8());
        return "Could not extract utility to " + toolFolder.getFullPathName() + " (" + reason + ")";
    }

    return {};
}

juce::String FirmwareUpdaterService::extractFwUpdateUtility (FwUtility which)
{
    std::lock_guard<std::mutex> guard (utilityLock);
    const auto problem = installUtility (which, getUpdateUtilitiesFolder());

    // The detection loop asks every few hundred milliseconds: log a problem
    // once, not at every check.
    if (problem.isNotEmpty() && problem != lastLoggedProblem)
        DebugLog ("FirmwareUpdaterService", "extractFwUpdateUtility (" + juce::String ((int) which) + "): " + problem);
    lastLoggedProblem = problem;

    return problem;
}

//==============================================================================
namespace
{
    juce::String extensionOf (const juce::File& file)
    {
        const auto name = file.getFileName();
        return name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
    }

    // The non-hidden files directly in a folder, by name.
    juce::Array<juce::File> filesDirectlyIn (const juce::File& folder)
    {
        auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false);
        files.removeIf ([] (const juce::File& f) { return f.getFileName().startsWithChar ('.'); });
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFileName() < b.getFileName();
        });
        return files;
    }

    juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;
        return nullptr;
    }
}

//==============================================================================
void FirmwareUpdaterService::setFeedUrl (const juce::URL& url)
{
    {
        const juce::ScopedWriteLock lock (requestLock);
        firmwareFeedUrl = url;
    }
    feedCheckRequested = true;
}

void FirmwareUpdaterService::clearUpdate()
{
    const juce::ScopedWriteLock lock (requestLock);
    requestedVersion = {};
    updateRequested = false;
    updateFiles.clear();
    downloadedBundle.reset();
    downloadedBundleName = {};
}

void FirmwareUpdaterService::requestUpdate (const juce::String& version, const juce::String& portName)
{
    const juce::ScopedWriteLock lock (requestLock);
    clearUpdate();
    requestedVersion = version;
    updateRequested = true;
    serialPortName = portName;
    startPassIfIdle();
}

bool FirmwareUpdaterService::isRequestPending()
{
    const juce::ScopedReadLock lock (requestLock);
    return passRequested || requestInPass;
}

void FirmwareUpdaterService::startPassIfIdle()
{
    passRequested = true;
    if (loopActive)
        return;

    // The thread is starting (and will take the request) or leaving after its
    // last pass: look again shortly rather than wait here with the lock held.
    if (isThreadRunning())
    {
        juce::Timer::callAfterDelay (5, [this, token = aliveFlag.getToken()]
        {
            if (! WrapperAliveFlag::isAlive (token))
                return;
            const juce::ScopedWriteLock lock (requestLock);
            if (passRequested)
                startPassIfIdle();
        });
        return;
    }

    loopActive = true;
    startThread();
}

void FirmwareUpdaterService::updateFromFiles (const juce::Array<juce::File>& files, const juce::String& portName)
{
    const juce::ScopedWriteLock lock (requestLock);
    {
        const juce::ScopedWriteLock logGuard (logLock);
        uploadLog.clear();
    }
    clearUpdate();

    CapsenseUpdaterUtility capsenseDriver;
    DfuUpdaterUtility dfuDriver;
    Esp32UpdaterUtility esp32Driver;

    for (const auto& file : files)
    {
        if (file.getFullPathName().isNotEmpty() && file.isDirectory())
        {
            updateFiles = firmwareFilesAmong (filesDirectlyIn (file));
            if (updateFiles.isEmpty())
            {
                reportError ("No firmware file found in " + file.getFullPathName());
                return;
            }
            continue;
        }

        if (extensionOf (file) == ".zip" && ! file.getFileName().containsIgnoreCase ("esp32"))
        {
            auto bundle = std::make_shared<juce::MemoryBlock>();
            const auto size = file.existsAsFile() ? file.getSize() : -1;
            bool read = size >= 0 && size <= maxBundleBytes;
            if (read)
            {
                juce::FileInputStream stream (file);
                bundle->setSize ((size_t) size);
                read = stream.openedOk() && stream.read (bundle->getData(), (int) size) == (int) size;
            }
            if (! read)
            {
                reportError ("Unable to read update file - " + file.getFullPathName());
                return;
            }
            downloadedBundle = bundle;
            downloadedBundleName = file.getFullPathName();
            continue;
        }

        if (capsenseDriver.isRelevantFirmware (file) || dfuDriver.isRelevantFirmware (file)
            || esp32Driver.isRelevantFirmware (file))
        {
            updateFiles.add (file);
            continue;
        }

        reportError ("Invalid update file - " + file.getFullPathName());
        return;
    }

    serialPortName = portName;
    filesAreExtracted = false;
    startPassIfIdle();
}

//==============================================================================
int FirmwareUpdaterService::UpdatesComparator::compareElements (const AvailableUpdate* a, const AvailableUpdate* b)
{
    if (a->version == b->version)
        return 0;

    const auto first = splitVersionString (a->version), second = splitVersionString (b->version);
    if (first.size() != second.size() || first.isEmpty())
        return 1;

    // The sign of second - first, without the overflow of subtracting parts
    // read from far too long numbers.
    for (int i = 0; i < first.size(); ++i)
        if (second[i] != first[i])
            return second[i] > first[i] ? 1 : -1;
    return 1;
}

juce::Array<int> FirmwareUpdaterService::splitVersionString (const juce::String& text)
{
    juce::Array<int> parts;
    if (text.isEmpty())
        return parts;
    for (const auto& part : juce::StringArray::fromTokens (text, ".", {}))
        parts.add (part.containsOnly ("0123456789") || juce::CharacterFunctions::isDigit (part[0])
                       ? part.getIntValue() : 0);
    return parts;
}

juce::String FirmwareUpdaterService::getLatestVersion()
{
    const juce::ScopedLock lock (updatesLock);
    return availableUpdates.isEmpty() ? juce::String() : availableUpdates.getFirst()->version;
}

juce::Array<FirmwareUpdaterService::AvailableUpdate> FirmwareUpdaterService::getAvailableUpdates()
{
    juce::Array<AvailableUpdate> copy;
    const juce::ScopedLock lock (updatesLock);
    for (auto* update : availableUpdates)
        copy.add (*update);
    return copy;
}

bool FirmwareUpdaterService::isUpdateAvailable (const juce::String& currentVersion)
{
    return isNewerVersion (currentVersion, getLatestVersion());
}

bool FirmwareUpdaterService::isNewerVersion (const juce::String& currentVersion, const juce::String& newest)
{
    if (currentVersion == newest)
        return false;

    const auto current = splitVersionString (currentVersion);
    if (std::all_of (current.begin(), current.end(), [] (int part) { return part == 0; }))
        return false;

    const auto latest = splitVersionString (newest);
    if (latest.isEmpty() || latest.size() != current.size())
        return false;

    for (int i = 0; i < current.size(); ++i)
        if (current[i] != latest[i])
            return current[i] < latest[i];
    return false;
}

juce::String FirmwareUpdaterService::archiveDigestFor (const juce::String& archivePath)
{
    const juce::ScopedLock lock (updatesLock);
    const auto found = archiveDigests.find (archivePath);
    return found == archiveDigests.end() ? juce::String() : found->second;
}

//==============================================================================
juce::String FirmwareUpdaterService::getUploadLog() const
{
    const juce::ScopedReadLock lock (logLock);
    juce::String text;
    for (const auto& line : uploadLog)
        text << line << "\n";
    return text;
}

void FirmwareUpdaterService::logMessage (const juce::String& text)
{
    {
        const juce::ScopedWriteLock lock (logLock);
        uploadLog.add (juce::Time::getCurrentTime().toString (true, true, true, false) + " - " + text);
    }
    deviceRuntimeProperties.toggleFirmwareUploadLog();
}

void FirmwareUpdaterService::setStatus (const juce::String& status)
{
    deviceRuntimeProperties.setFirmwareUploadStatus (status);
    logMessage (status);
}

void FirmwareUpdaterService::reportError (const juce::String& text)
{
    logMessage (text);
    setStatus (MivuRuntimeProperties::FirmwareUploadStatusFailed);
}

void FirmwareUpdaterService::writeLogToFile()
{
    logFileBehind = false;
    const auto utilities = getUpdateUtilitiesFolder();
    if (utilities == juce::File())
        return;

    const auto target = utilities.getParentDirectory().getChildFile ("FWUpdateLog.txt");
    const auto text = getUploadLog().replace ("\n", "\r\n");
    if (SafeFileOperations::replaceFileContent (target, text).failed())
        reportError ("Unable to write log file");
}

void FirmwareUpdaterService::toggleDeviceTrigger (const juce::Identifier& trigger)
{
    // Posted like the runtime writes, so the engine sees them in the order made.
    juce::MessageManager::callAsync ([this, token = aliveFlag.getToken(), trigger]
    {
        if (WrapperAliveFlag::isAlive (token))
            deviceProperties.toggleValue (trigger, false);
    });
}

bool FirmwareUpdaterService::waitFor (int seconds, const std::function<bool()>& condition)
{
    for (int i = 0; i < seconds && ! condition() && ! threadShouldExit(); ++i)
        FirmwareUpdaterUtility::sleep (1000);
    return condition();
}

//==============================================================================
void FirmwareUpdaterService::run()
{
    SignalStack::ensureForThisThread();

    {
        const juce::ScopedWriteLock lock (requestLock);
        loopActive = true;
    }

    for (;;)
    {
        const auto feedProblem = feedCheckRequested ? downloadAvailableUpdates() : juce::String();

        Request request;
        {
            const juce::ScopedWriteLock lock (requestLock);
            passRequested = false;
            request.version = requestedVersion;
            request.fromFeed = updateRequested;
            request.serialPortName = serialPortName;
            request.files = updateFiles;
            request.bundle = downloadedBundle;
            request.bundleName = downloadedBundleName;
            request.filesAreExtracted = filesAreExtracted;
            requestInPass = ! request.isEmpty();
        }

        makePass (request, feedProblem);

        const juce::ScopedWriteLock lock (requestLock);
        requestInPass = false;

        // The quit that waited for a file goes on; nothing more is started.
        if (quitWaiting)
        {
            loopActive = false;
            letQuitProceed();
            return;
        }

        if (! passRequested)
        {
            loopActive = false;
            return;
        }

        if (threadShouldExit())
        {
            // A request made after a cancel gets a pass of its own, on a
            // thread started afresh, without the cancel.
            loopActive = false;
            juce::MessageManager::callAsync ([this, token = aliveFlag.getToken()]
            {
                if (WrapperAliveFlag::isAlive (token))
                {
                    const juce::ScopedWriteLock restartLock (requestLock);
                    startPassIfIdle();
                }
            });
            return;
        }
    }
}

void FirmwareUpdaterService::makePass (Request request, const juce::String& feedProblem)
{
    juce::File unpackedFolder;

    if (request.fromFeed && ! threadShouldExit())
    {
        {
            const juce::ScopedWriteLock lock (logLock);
            uploadLog.clear();
        }

        // A request made before the feed was read asks for its newest
        // version. Without a feed there is nothing to ask for: the request
        // ends here, failed, rather than leaving the screens waiting.
        if (request.version.isEmpty())
            request.version = getLatestVersion();

        if (request.version.isEmpty())
        {
            reportError (feedProblem.isNotEmpty() ? feedProblem : juce::String ("No firmware update in the update feed"));
            return;
        }

        if (feedProblem.isNotEmpty())
            logMessage (feedProblem);

        if (! downloadRequestedBundle (request))
            return;
    }

    if (request.bundle != nullptr && ! threadShouldExit())
    {
        if (! unpackBundle (request))
            return;
        unpackedFolder = request.files.isEmpty() ? juce::File() : request.files.getFirst().getParentDirectory();
    }

    if ((request.bundle != nullptr || ! request.files.isEmpty()) && ! threadShouldExit())
    {
        request.files = firmwareFilesAmong (request.files);
        if (request.files.isEmpty())
            reportError ("No firmware file found in "
                         + (request.bundle != nullptr ? request.bundleName : juce::String ("the chosen files")));
        else
            performUpdates (request);
    }

    // What was unpacked for this pass goes with it.
    if (unpackedFolder != juce::File())
        unpackedFolder.deleteRecursively();
}

FirmwareUpdaterService::FeedRead FirmwareUpdaterService::readFeed (const juce::URL& url, const juce::String& what)
{
    if (url.isEmpty())
        return {};

    // A page that is not the feed (a 404, a captive portal) counts as no answer.
    CheckedFetch::Request request;
    request.what = what;
    request.address = url.toString (true);
    request.logSource = "FirmwareUpdaterService";
    CheckedFetch::BodyOptions options;
    options.maxBytes = maxFeedBytes;

    const auto body = CheckedFetch::fetch (request, options);
    if (! body.ok)
        return {};

    return parseFeed (juce::String::createStringFromData (body.data.getData(), (int) body.data.getSize()));
}

FirmwareUpdaterService::FeedRead FirmwareUpdaterService::parseFeed (const juce::String& text)
{
    FeedRead feed;
    const auto document = OutsideText::parseXml (text);
    if (document == nullptr)
    {
        feed.status = FeedRead::notAFeed;
        return feed;
    }

    feed.status = FeedRead::read;
    auto* channel = document->getFirstChildElement();
    if (channel == nullptr)
        return feed;

    for (auto* element : channel->getChildIterator())
    {
        if (element->getTagName().equalsIgnoreCase ("utility"))
        {
            feed.archiveDigests[element->getStringAttribute ("path")] = element->getStringAttribute ("sha256");
            continue;
        }

        if (! element->getTagName().equalsIgnoreCase ("item"))
            continue;

        auto* record = feed.updates.add (new AvailableUpdate());

        if (auto* date = firstChildNamed (*element, "pubDate"))
        {
            const auto dateText = date->getAllSubText().trim();
            const auto cut = dateText.containsChar (' ') ? dateText.upToFirstOccurrenceOf (" ", true, false) : dateText;
            record->pubDate = juce::Time::fromISO8601 (cut.trimEnd());
        }

        if (auto* notes = firstChildNamed (*element, "releaseNotesLink"))
            record->releaseNotesLink = juce::URL (notes->getAllSubText().trim());

        // Plain attribute names only: "sparkle:version" is not "version".
        if (auto* enclosure = firstChildNamed (*element, "enclosure"))
        {
            if (enclosure->hasAttribute ("version")) record->version = enclosure->getStringAttribute ("version");
            if (enclosure->hasAttribute ("url"))     record->url = juce::URL (enclosure->getStringAttribute ("url"));
            if (enclosure->hasAttribute ("sha256"))  record->sha256 = enclosure->getStringAttribute ("sha256");
            if (enclosure->hasAttribute ("length"))  record->length = enclosure->getStringAttribute ("length").getLargeIntValue();
        }
    }

    // compareElements orders only versions of one number of parts, so each
    // such group is sorted within the places its items hold, and an item of
    // another shape (or without a version) never keeps a newer version
    // behind an older one.
    auto& records = feed.updates;
    std::map<int, std::vector<int>> placesByShape;
    for (int i = 0; i < records.size(); ++i)
        if (const auto parts = splitVersionString (records[i]->version).size(); parts > 0)
            placesByShape[parts].push_back (i);

    std::vector<AvailableUpdate*> ordered (records.begin(), records.end());
    for (const auto& [parts, places] : placesByShape)
    {
        std::vector<AvailableUpdate*> group;
        for (const auto place : places)
            group.push_back (ordered[(size_t) place]);
        std::stable_sort (group.begin(), group.end(), [] (const AvailableUpdate* a, const AvailableUpdate* b)
        {
            return UpdatesComparator::compareElements (a, b) < 0;
        });
        for (size_t i = 0; i < places.size(); ++i)
            ordered[(size_t) places[i]] = group[i];
    }

    records.clearQuick (false);
    for (auto* record : ordered)
        records.add (record);

    return feed;
}

juce::String FirmwareUpdaterService::downloadAvailableUpdates()
{
    setStatus (MivuRuntimeProperties::FirmwareUploadStatusDownloadingInfo);

    juce::URL feedUrl;
    {
        const juce::ScopedReadLock lock (requestLock);
        feedUrl = firmwareFeedUrl;
    }

    auto feed = readFeed (feedUrl);
    if (feed.status != FeedRead::read)
    {
        juce::String problem = "Unable to download FW Update appcast file";
        if (feed.status == FeedRead::notAFeed)
            reportError (problem);
        else
            problem = feedUrl.isEmpty() ? "Unable to download FW Update info - no cloud host set"
                                        : "Unable to download FW Update info - " + feedUrl.toString (false);
        deviceRuntimeProperties.setFirmwareUpdateInfoDownloaded (false);
        return problem;
    }

    {
        const juce::ScopedLock lock (updatesLock);
        availableUpdates.clear();
        availableUpdates.addArray (feed.updates);
        feed.updates.clearQuick (false);
        archiveDigests = std::move (feed.archiveDigests);
    }

    deviceRuntimeProperties.setFirmwareUpdateInfoDownloaded (true);
    return {};
}

bool FirmwareUpdaterService::downloadRequestedBundle (Request& request)
{
    AvailableUpdate update;
    bool found = false;
    {
        const juce::ScopedLock lock (updatesLock);
        for (auto* candidate : availableUpdates)
        {
            if (candidate->version == request.version)
            {
                update = *candidate;
                found = true;
                break;
            }
        }
    }

    if (! found)
    {
        reportError ("Unable to find requested update - " + request.version);
        return false;
    }

    setStatus (MivuRuntimeProperties::FirmwareUploadStatusDownloadingUpdate);
    const auto unableToDownload = "Unable to download requested update - " + request.version;

    if (update.length < 0 || update.length > maxBundleBytes)
    {
        reportError (unableToDownload);
        return false;
    }

    if (threadShouldExit())
        return false;

    // Exactly "length" bytes: a longer answer is refused while it is read.
    // A feed that states no length (or 0) gets the bundle's own limit, and
    // the digest alone decides.
    const bool lengthStated = update.length > 0;
    CheckedFetch::Request fetchRequest;
    fetchRequest.what = "firmware bundle " + request.version;
    fetchRequest.address = update.url.toString (true);
    fetchRequest.logSource = "FirmwareUpdaterService";
    fetchRequest.transferTimeoutMs = CheckedFetch::largeTransferTimeoutMs;
    fetchRequest.shouldStop = [this] { return threadShouldExit(); };
    CheckedFetch::BodyOptions options;
    options.maxBytes = lengthStated ? update.length : maxBundleBytes;

    auto fetched = CheckedFetch::fetch (fetchRequest, options);
    if (! fetched.ok || (lengthStated && (juce::int64) fetched.data.getSize() != update.length))
    {
        if (fetched.ok)
            CheckedFetch::fail (fetchRequest, fetched.address, "it is " + juce::String ((juce::int64) fetched.data.getSize())
                                                                   + " bytes, not the " + juce::String (update.length)
                                                                   + " the feed gives");
        reportError (unableToDownload);
        return false;
    }

    auto bundle = std::make_shared<juce::MemoryBlock> (std::move (fetched.data));

    if (juce::SHA256 (*bundle).toHexString() != update.sha256)
    {
        reportError ("Downloaded invalid update - " + request.version);
        return false;
    }

    setStatus (MivuRuntimeProperties::FirmwareUploadStatusExtractingUpdate);
    request.bundle = bundle;
    request.bundleName = update.url.getFileName().isNotEmpty() ? update.url.getFileName() : "update " + request.version;

    const juce::ScopedWriteLock lock (requestLock);
    if (request.version == requestedVersion && updateFiles.isEmpty() && downloadedBundle == nullptr)
    {
        downloadedBundle = bundle;
        downloadedBundleName = request.bundleName;
    }
    return true;
}

bool FirmwareUpdaterService::extractBundle (const juce::MemoryBlock& bundle, const juce::File& folder,
                                            juce::Array<juce::File>& files)
{
    juce::MemoryInputStream input (bundle, false);
    juce::ZipFile zip (input);

    // Not an archive, or an empty one: nothing to flash.
    if (zip.getNumEntries() == 0)
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // A link could point a driver at any file of the machine, and a later
        // entry of the same name would be written through it: a bundle holds
        // plain files only.
        if (zip.getEntry (i)->isSymbolicLink)
            return false;

        // A name that is no well-formed text sends JUCE's path handling
        // past its end.
        if (! OutsideText::isWellFormedUtf8 (zip.getEntry (i)->filename))
            return false;

        if (SafeFileOperations::startsAtAHomeFolder (zip.getEntry (i)->filename))
            return false;

        if (zip.uncompressEntry (i, folder, true).failed())
            return false;
    }

    files = filesDirectlyIn (folder);
    return true;
}

bool FirmwareUpdaterService::unpackBundle (Request& request)
{
    const auto invalid = "Downloaded invalid update - " + request.version;

    const auto folder = FirmwareUpdaterUtility::makePrivateTemporaryFolder ("mivu-fw");
    if (folder == juce::File())
    {
        reportError (invalid);
        return false;
    }

    juce::Array<juce::File> files;
    if (! extractBundle (*request.bundle, folder, files))
    {
        folder.deleteRecursively();
        reportError (invalid);
        return false;
    }

    request.files = files;
    request.filesAreExtracted = true;
    if (request.files.isEmpty())
        folder.deleteRecursively();
    return true;
}

juce::Array<juce::File> FirmwareUpdaterService::firmwareFilesAmong (const juce::Array<juce::File>& files)
{
    CapsenseUpdaterUtility capsenseDriver;
    DfuUpdaterUtility dfuDriver;
    Esp32UpdaterUtility esp32Driver;

    juce::Array<juce::File> firmware;
    for (const auto& file : files)
    {
        if (capsenseDriver.isRelevantFirmware (file) || dfuDriver.isRelevantFirmware (file)
            || esp32Driver.isRelevantFirmware (file))
            firmware.add (file);
        else
            logMessage ("Not a firmware file - " + file.getFileName());
    }
    return firmware;
}

void FirmwareUpdaterService::performUpdates (Request& request)
{
    setStatus (MivuRuntimeProperties::FirmwareUploadStatusDownloadingUpdaterUtilities);

    CapsenseUpdaterUtility capsenseDriver;
    Esp32UpdaterUtility esp32Driver;
    DfuUpdaterUtility dfuDriver;
    FirmwareUpdaterUtility* const drivers[] = { &capsenseDriver, &esp32Driver, &dfuDriver };

    const auto utilities = getUpdateUtilitiesFolder();
    for (auto* driver : drivers)
    {
        if (threadShouldExit())
            return;

        driver->commandTimeoutMs = flashingCommandTimeoutMs;

        // Only the tools the files need are fetched. The DFU tool already in
        // the folder still serves the connection check below.
        const bool needed = std::any_of (request.files.begin(), request.files.end(),
                                         [driver] (const juce::File& file) { return driver->isRelevantFirmware (file); });
        if (! needed)
        {
            if (driver->isDfuRequired() && utilities != juce::File())
                driver->updaterExecutable = utilities.getChildFile (driver->executableRelativePath);
            continue;
        }

        // A failed fetch is a line of the log; it fails the update only when
        // the tool is then missing, as that file's turn comes.
        driver->onError = [this] (const juce::String& text) { logMessage (text); };
        driver->onLog = [this] (const juce::String& text) { logMessage (text); };
        driver->localTools = this;
        driver->expectedArchiveSha256 = archiveDigestFor (driver->archivePath);
        driver->getUpdater (utilities);
        driver->onError = [this] (const juce::String& text) { reportError (text); };
    }

    setStatus (MivuRuntimeProperties::FirmwareUploadStatusUploading);

    if (! (connectionStatus == MivuProperties::connected
           || (dfuDriver.updaterAvailable && dfuDriver.findDevice (false))
           || request.serialPortName.isNotEmpty()))
    {
        reportError ("Unable to update - Mivu not connected");
        return;
    }

    // From here on the device is touched: a quit agreed to from now waits
    // for the update, one agreed to before has stopped it.
    {
        const std::lock_guard<std::mutex> guard (flashLock);
        if (threadShouldExit())
            return;
        updateUnderway = true;
    }

    // DFU images first: the main processor is flashed before the others.
    auto files = request.files;
    std::stable_partition (files.begin(), files.end(), [] (const juce::File& file)
    {
        return extensionOf (file).equalsIgnoreCase (".hex");
    });

    logFileBehind = true;

    bool anyFailed = false;
    // The device went into firmware-update mode and detection has not been
    // restarted since: without a restart the engine would never look again.
    bool detectionNeeded = false;
    juce::StringArray notFlashed;

    for (const auto& file : files)
    {
        if (anyFailed || quitEndsUpdate)
        {
            notFlashed.add (file.getFileName());
            continue;
        }

        // A driver that fails leaves the others to run for the file; only a
        // device that does not come back skips what is left of it.
        bool fileFailed = false, fileFlashed = true;
        for (auto* driver : drivers)
        {
            if (driver->isDfuRequired() && driver->isRelevantFirmware (file))
                detectionNeeded = true;

            if (! performUpdate (*driver, file, request))
            {
                fileFailed = true;
                fileFlashed = false;
            }

            if (driver->isDfuRequired() && files.size() > 1)
            {
                logMessage ("Waiting for Mivu to restart");
                toggleDeviceTrigger (MivuProperties::TriggerStartDeviceDetectionPropertyId);
                detectionNeeded = false;
                if (! waitFor (60, [this] { return connectionStatus == MivuProperties::connected; }))
                {
                    // The session's end cut the wait short, not the device:
                    // what is left is not flashed by the quit.
                    if (! (quitEndsUpdate && threadShouldExit()))
                    {
                        reportError ("Unable to reconnect Mivu");
                        fileFailed = true;
                    }
                    break;
                }
            }
        }

        if (request.filesAreExtracted)
            file.deleteFile();
        if (! fileFlashed)
            notFlashed.add (file.getFileName());
        anyFailed = fileFailed;
    }

    if (notFlashed.isEmpty() && ! anyFailed)
    {
        setStatus (MivuRuntimeProperties::FirmwareUploadStatusSuccess);
    }
    else if (! notFlashed.isEmpty())
    {
        // What the device is left without is always in the log; a quit that
        // stopped a pass with nothing failed also fails it.
        const auto text = (quitEndsUpdate ? "Update stopped by quit - not flashed: " : "Not flashed - ")
                          + notFlashed.joinIntoString (", ");
        if (anyFailed)
            logMessage (text);
        else
            reportError (text);
    }

    deviceRuntimeProperties.setFirmwareUploadRunning (false);
    toggleDeviceTrigger (MivuProperties::TriggerRestartPropertyId);

    if (detectionNeeded)
    {
        logMessage ("Looking for Mivu again");
        toggleDeviceTrigger (MivuProperties::TriggerStartDeviceDetectionPropertyId);
    }

    writeLogToFile();

    const std::lock_guard<std::mutex> guard (flashLock);
    updateUnderway = false;
}

bool FirmwareUpdaterService::performUpdate (FirmwareUpdaterUtility& driver, const juce::File& file,
                                            const Request& request)
{
    if (! driver.isRelevantFirmware (file))
        return true;

    // A file the driver takes is flashed only by its tool: without the tool
    // the file is not flashed, and the update must not say it was.
    if (! driver.updaterAvailable)
    {
        reportError ("Error Installing update - " + driver.name);
        return false;
    }

    if (driver.isDfuRequired())
    {
        if (connectionStatus != MivuProperties::inDfuMode)
            FirmwareUpdaterUtility::sleep (1000);

        if (connectionStatus == MivuProperties::inDfuMode)
        {
            logMessage ("Mivu already in DFU Mode");
        }
        else
        {
            logMessage ("Putting Mivu in DFU Mode");
            toggleDeviceTrigger (MivuProperties::TriggerDfuModePropertyId);
            waitFor (20, [this] { return connectionStatus == MivuProperties::inDfuMode; });
            if (! threadShouldExit())
                FirmwareUpdaterUtility::sleep (2000);
        }
    }
    else if (connectionStatus == MivuProperties::connected)
    {
        logMessage ("Shutting down automatic reconnect");
        deviceRuntimeProperties.setFirmwareUploadRunning (true);
        waitFor (20, [this] { return connectionStatus == MivuProperties::disconnected; });
    }

    {
        const std::lock_guard<std::mutex> guard (flashLock);
        flashingFile = true;
        fileInFlash = file.getFileName();
    }

    bool flashed = false;
    driver.lastCommandTimedOut = false;
    for (int attempt = 0; attempt < 3 && ! flashed; ++attempt)
    {
        // A tool that ran out of its time is not run again, nor is one that
        // failed while a quit waits.
        if (attempt > 0 && (driver.lastCommandTimedOut || quitEndsUpdate))
            break;
        flashed = driver.performUpdate (request.serialPortName, file, this);
    }

    {
        const std::lock_guard<std::mutex> guard (flashLock);
        flashingFile = false;
    }

    if (! flashed)
        reportError ("Error Installing update - " + driver.name);
    return flashed;
}

bool FirmwareUpdaterService::quitAgreed()
{
    const bool sessionEnds = ValueTreeWrapper::readValue<bool> (runtimeProperties.getValueTree(),
                                                                RuntimeProperties::QuitWithoutPromptsPropertyId);
    juce::String told;
    {
        const std::lock_guard<std::mutex> guard (flashLock);

        // The session's end does not wait for files not yet begun; a quit
        // the user agreed to waits for the whole update.
        const bool putOff = sessionEnds ? flashingFile : (updateUnderway || flashingFile);

        if (! putOff)
        {
            if (requestInPass && isThreadRunning())
            {
                // Nothing reached the device yet: no tool starts during the shut-down.
                logMessage ("Quit requested - update stopped");
                signalThreadShouldExit();
            }
            return false;
        }

        if (sessionEnds)
            quitEndsUpdate = true;

        if (! quitWaiting.exchange (true))
            told = sessionEnds ? "Quit requested - finishing " + fileInFlash + " first"
                               : juce::String ("Quit requested - finishing the update first");
    }

    if (told.isNotEmpty())
    {
        logMessage (told);
        setStatus (MivuRuntimeProperties::FirmwareUploadStatusFinishingBeforeQuit);
    }
    return true;
}

void FirmwareUpdaterService::letQuitProceed()
{
    // As the song save does after putting a quit off. Should the
    // application stay after all, later passes flash as usual.
    juce::MessageManager::callAsync ([this, token = aliveFlag.getToken()]
    {
        if (! WrapperAliveFlag::isAlive (token))
            return;
        quitWaiting = false;
        quitEndsUpdate = false;
        // Announced even when it already reads 1 (a save's quit held here).
        const ValueTreeWrapper::ScopedOnlyNotifyOnChange always (runtimeProperties, false);
        runtimeProperties.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::QuitStatePropertyId, false);
    });
}
