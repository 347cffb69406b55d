#include "firmware/FirmwareUpdaterUtility.h"

#include "firmware/FlashingToolHost.h"
#include "foundation/SafeFileOperations.h"
#include "platform/CheckedFetch.h"
#include "platform/CloudHost.h"

#include <juce_cryptography/juce_cryptography.h>

#include <mutex>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // Owns the spawn settings so every early return releases them.
    struct SpawnSettings
    {
        SpawnSettings()
        {
            actionsReady = ::posix_spawn_file_actions_init (&actions) == 0;
            attributesReady = ::posix_spawnattr_init (&attributes) == 0;
        }

        ~SpawnSettings()
        {
            if (actionsReady)
                ::posix_spawn_file_actions_destroy (&actions);
            if (attributesReady)
                ::posix_spawnattr_destroy (&attributes);
        }

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        bool actionsReady = false, attributesReady = false;
    };

    void closeIfOpen (int& fd)
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    // Splits off every complete line; each "\n" or "\r" ends one line.
    void deliverCompleteLines (std::string& pending,
                               const std::function<void (const juce::String&)>& lineCallback)
    {
        size_t start = 0;
        for (size_t i = 0; i < pending.size(); ++i)
        {
            if (pending[i] == '\n' || pending[i] == '\r')
            {
                if (lineCallback)
                    lineCallback (juce::String::fromUTF8 (pending.data() + start, (int) (i - start)));
                start = i + 1;
            }
        }
        pending.erase (0, start);
    }
}

//==============================================================================
namespace
{
    std::mutex& sleepLock()
    {
        static std::mutex lock;
        return lock;
    }

    FirmwareUpdaterUtility::SleepFunction& sleepOverride()
    {
        static FirmwareUpdaterUtility::SleepFunction function;
        return function;
    }

    // Wakes the sleeping thread when it is asked to exit.
    struct ExitWaker : juce::Thread::Listener
    {
        explicit ExitWaker (juce::Thread& t) : thread (t) { thread.addListener (this); }
        ~ExitWaker() override { thread.removeListener (this); }
        void exitSignalSent() override { thread.notify(); }
        juce::Thread& thread;
    };

    void defaultSleep (int milliseconds)
    {
        auto* thread = juce::Thread::getCurrentThread();
        if (thread == nullptr)
        {
            juce::Thread::sleep (milliseconds);
            return;
        }

        ExitWaker waker (*thread);
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        while (! thread->threadShouldExit())
        {
            const auto remaining = deadline - juce::Time::getMillisecondCounterHiRes();
            if (remaining <= 0)
                break;
            thread->wait ((int) std::ceil (remaining));
        }
    }

    // Owner, group and others may execute; read and write bits are kept.
    bool makeExecutable (const juce::File& file)
    {
        struct stat info {};
        const auto path = file.getFullPathName().toRawUTF8();
        return ::stat (path, &info) == 0 && ::chmod (path, (info.st_mode & 0666) | 0111) == 0;
    }

    // Every non-hidden file directly in the folder whose name has no extension.
    bool makeToolsExecutable (const juce::File& folder)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            if (entry.isHidden() || file.getFileName().startsWithChar ('.') || file.getFileExtension().isNotEmpty())
                continue;
            if (! makeExecutable (file))
                return false;
        }
        return true;
    }
}

void FirmwareUpdaterUtility::sleep (int milliseconds)
{
    SleepFunction function;
    {
        std::lock_guard<std::mutex> guard (sleepLock());
        function = sleepOverride();
    }

    if (function)
        function (milliseconds);
    else
        defaultSleep (milliseconds);
}

void FirmwareUpdaterUtility::setSleepFunction (SleepFunction function)
{
    std::lock_guard<std::mutex> guard (sleepLock());
    sleepOverride() = std::move (function);
}

FirmwareUpdaterUtility::ScopedSleepFunction::ScopedSleepFunction (SleepFunction function)
{
    std::lock_guard<std::mutex> guard (sleepLock());
    previous = sleepOverride();
    sleepOverride() = std::move (function);
}

FirmwareUpdaterUtility::ScopedSleepFunction::~ScopedSleepFunction()
{
    setSleepFunction (std::move (previous));
}

juce::String FirmwareUpdaterUtility::fwUpdaterUtilitiesUrlPrefix()
{
    return CloudHost::getUpdateUtilitiesPrefix();
}

void FirmwareUpdaterUtility::setArchivePath (const juce::String& path)
{
    archivePath = path;
    const auto prefix = fwUpdaterUtilitiesUrlPrefix();
    updaterUrl = prefix.isEmpty() ? juce::URL() : juce::URL (prefix + archivePath);
}

juce::File FirmwareUpdaterUtility::makePrivateTemporaryFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String (pattern));
}

juce::String FirmwareUpdaterUtility::httpDate (juce::Time time)
{
    static const char* const days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

    const time_t seconds = (time_t) (time.toMilliseconds() / 1000);
    struct tm utc {};
    ::gmtime_r (&seconds, &utc);

    char text[40];
    std::snprintf (text, sizeof (text), "%s, %02d %s %04d %02d:%02d:%02d GMT",
                   days[utc.tm_wday % 7], utc.tm_mday, months[utc.tm_mon % 12], utc.tm_year + 1900,
                   utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

bool FirmwareUpdaterUtility::isRelevantFirmware (const juce::File& file)
{
    const auto fileName = file.getFileName();
    if (! fileName.containsChar ('.'))
        return false;
    return getAllowedExtensions().contains (fileName.fromLastOccurrenceOf (".", true, false), false);
}

void FirmwareUpdaterUtility::dumpDirectoryContentsToLog (juce::File folder)
{
    log (folder.getFullPathName());

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        // A linked folder is listed, not entered, so a loop of links ends.
        if (entry.isDirectory() && ! file.isSymbolicLink())
            dumpDirectoryContentsToLog (file);
        else
            log (file.getFullPathName());
    }
}

juce::File FirmwareUpdaterUtility::getUpdater (const juce::File& utilitiesFolder)
{
    updaterExecutable = utilitiesFolder.getChildFile (executableRelativePath);
    log ("Downloading Updater Util - " + name);

    auto finish = [this] (bool success)
    {
        updaterAvailable = success;
        return success ? updaterExecutable : juce::File();
    };

    // Without a utilities folder the relative path would land at the root
    // of the file system.
    if (utilitiesFolder == juce::File())
    {
        updaterExecutable = juce::File();
        reportError ("Unable to create directory for utility - " + name);
        return finish (false);
    }

    // A tool installed on this machine is linked in and never downloaded.
    auto* host = localTools != nullptr ? localTools : FlashingToolHost::processHost();
    const auto kind = (FlashingToolHost::FwUtility) utilityKind();
    if (host != nullptr && host->hasLocalUtility (kind))
    {
        const auto problem = host->installLocalUtility (kind, utilitiesFolder);
        if (problem.isNotEmpty())
            reportError ("Unable to install utility - " + name + " (" + problem + ")");
        return finish (problem.isEmpty() && updaterExecutable.existsAsFile());
    }

    const auto toolFolder = updaterExecutable.getParentDirectory();
    switch (downloadAndInstall (toolFolder, utilitiesFolder))
    {
        case Fetch::installed: return finish (true);
        case Fetch::keptOld:   return finish (updaterExecutable.existsAsFile());
        case Fetch::failed:    break;
    }
    return finish (false);
}

FirmwareUpdaterUtility::Fetch FirmwareUpdaterUtility::downloadAndInstall (const juce::File& toolFolder,
                                                                            const juce::File& utilitiesFolder)
{
    const bool oldToolWorks = updaterExecutable.existsAsFile();
    auto keepOld = [&] (const juce::String& problem)
    {
        if (problem.isNotEmpty())
            reportError (problem);
        return oldToolWorks ? Fetch::keptOld : Fetch::failed;
    };
    const auto unreachable = "Unable to download utility - " + name;

    // Without a host, or without a digest to check the archive against,
    // nothing is downloaded.
    if (updaterUrl.isEmpty() || expectedArchiveSha256.isEmpty())
        return keepOld (unreachable);

    const auto folderTime = toolFolder.isDirectory() ? toolFolder.getLastModificationTime() : juce::Time (0);
    CheckedFetch::Request request;
    request.what = "flashing tool archive " + name;
    request.address = updaterUrl.toString (true);
    request.timeoutMs = archiveConnectionTimeoutMs;
    request.transferTimeoutMs = CheckedFetch::largeTransferTimeoutMs;
    request.logSource = "FirmwareUpdaterUtility";

    // Any answer to the conditional request counts; its status is not examined.
    auto conditional = request;
    conditional.extraHeaders = "If-Modified-Since: " + httpDate (folderTime);
    if (! CheckedFetch::open (conditional).isOpen())
        return keepOld (unreachable);

    CheckedFetch::BodyOptions options;
    options.maxBytes = maxArchiveBytes;
    options.chunkBytes = 16384;
    const auto fetched = CheckedFetch::fetch (request, options);
    if (! fetched.ok)
    {
        // An answer that broke off or ran past the limit is no archive of ours.
        if (fetched.status >= 200 && fetched.status <= 299)
            return keepOld ("Downloaded invalid utility - " + name);
        return keepOld (oldToolWorks ? juce::String() : unreachable);
    }
    const auto& archive = fetched.data;

    if (juce::SHA256 (archive).toHexString() != expectedArchiveSha256)
        return keepOld ("Downloaded invalid utility - " + name);

    juce::MemoryInputStream archiveStream (archive, false);
    juce::ZipFile zip (archiveStream);
    if (zip.getNumEntries() == 0)
        return keepOld ("Unable to extract utility - " + name);

    // Unpacked and checked beside the tool folder, then swapped in whole.
    const auto staging = utilitiesFolder.getNonexistentChildFile ("." + toolFolder.getFileName() + "-new", {}, false);
    if (! staging.createDirectory())
        return keepOld ("Unable to create directory for utility - " + name);

    auto abandon = [&] (const juce::String& problem)
    {
        staging.deleteRecursively();
        return keepOld (problem);
    };

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (SafeFileOperations::startsAtAHomeFolder (zip.getEntry (i)->filename)
            || zip.uncompressEntry (i, staging, true).failed())
            return abandon ("Unable to extract utility - " + name);

    sleep (2000);

    const auto stagedExecutable = staging.getChildFile (updaterExecutable.getFileName());
    if (! stagedExecutable.existsAsFile())
    {
        reportError ("Unable to find extracted utility - " + name);
        dumpDirectoryContentsToLog (staging);
        return abandon ({});
    }

    if (! makeToolsExecutable (staging))
        return abandon ("Unable to make utility executable - " + name);

    const auto previous = utilitiesFolder.getNonexistentChildFile ("." + toolFolder.getFileName() + "-old", {}, false);
    const bool hadFolder = toolFolder.exists();
    if (hadFolder && ! toolFolder.moveFileTo (previous))
        return abandon ("Unable to delete previous directory for utility - " + name);

    if (! staging.moveFileTo (toolFolder))
    {
        if (hadFolder)
            previous.moveFileTo (toolFolder);
        return abandon ("Unable to create directory for utility - " + name);
    }

    if (hadFolder)
        previous.deleteRecursively();
    return Fetch::installed;
}

bool FirmwareUpdaterUtility::runFlashingCommand (juce::StringArray arguments, const juce::File& firmwareFile,
                                                 juce::Thread* thread)
{
    if (firmwareFile == juce::File() || ! firmwareFile.existsAsFile() || updaterExecutable == juce::File()
        || ! updaterExecutable.existsAsFile() || (thread != nullptr && thread->threadShouldExit()))
        return false;

    return executeCommand (arguments, [this] (const juce::String& line) { log (line); }, commandTimeoutMs) == 0;
}

void FirmwareUpdaterUtility::reportError (const juce::String& text) const
{
    if (onError)
        onError (text);
}

void FirmwareUpdaterUtility::log (const juce::String& text) const
{
    if (onLog)
        onLog (text);
}

int FirmwareUpdaterUtility::executeCommand (juce::StringArray& arguments,
                                            const std::function<void (const juce::String&)>& lineCallback,
                                            int timeoutMs)
{
    arguments.insert (0, updaterExecutable.getFullPathName());
    log ("Executing: " + arguments.joinIntoString (" "));
    lastCommandTimedOut = false;

    // The whole interval, not what is left of it: the tools need the device
    // to settle after the previous command.
    if (commandStarted && juce::Time::getMillisecondCounter() - lastCommandTime < minCommandInterval)
        sleep ((int) minCommandInterval);
    lastCommandTime = juce::Time::getMillisecondCounter();
    commandStarted = true;

    const auto program = arguments[0].unquoted();
    if (program.isEmpty())
    {
        reportError ("Unable to start utility - " + name + " (no executable set)");
        return noExitStatus;
    }

    std::vector<std::string> argumentTexts { program.toStdString() };
    for (int i = 1; i < arguments.size(); ++i)
        if (arguments[i].isNotEmpty())
            argumentTexts.push_back (arguments[i].toStdString());

    std::vector<char*> argv;
    for (auto& text : argumentTexts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    // Close-on-exec, so a tool started by another thread at the same moment
    // cannot hold our pipe open and keep us from seeing the end of output.
    int pipeEnds[2] = { -1, -1 };
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
    {
        reportError ("Unable to start utility - " + name + " (" + juce::String (std::strerror (errno)) + ")");
        return noExitStatus;
    }

    int readEnd = pipeEnds[0], writeEnd = pipeEnds[1];

    SpawnSettings spawn;
    const bool settingsReady = spawn.actionsReady && spawn.attributesReady
        && ::posix_spawn_file_actions_addopen (&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
        && ::posix_spawn_file_actions_adddup2 (&spawn.actions, writeEnd, STDOUT_FILENO) == 0
        && ::posix_spawn_file_actions_adddup2 (&spawn.actions, writeEnd, STDERR_FILENO) == 0
        // The tool gets none of our other descriptors (serial ports, log files).
        && ::posix_spawn_file_actions_addclosefrom_np (&spawn.actions, STDERR_FILENO + 1) == 0
        // A group of its own, so a tool that overruns its time is ended with
        // whatever it started.
        && ::posix_spawnattr_setpgroup (&spawn.attributes, 0) == 0
        && ::posix_spawnattr_setflags (&spawn.attributes, POSIX_SPAWN_SETPGROUP) == 0;

    pid_t pid = -1;
    const int spawnError = settingsReady
        ? ::posix_spawn (&pid, argv[0], &spawn.actions, &spawn.attributes, argv.data(), environ)
        : ENOMEM;

    closeIfOpen (writeEnd);

    if (spawnError != 0)
    {
        closeIfOpen (readEnd);
        reportError ("Unable to start utility - " + name + " (" + program + ": "
                     + juce::String (std::strerror (spawnError)) + ")");
        return noExitStatus;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    bool timedOut = false;

    std::string pending;
    char buffer[1024];
    for (;;)
    {
        if (timeoutMs >= 0)
        {
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds> (
                deadline - std::chrono::steady_clock::now()).count();
            pollfd readable { readEnd, POLLIN, 0 };
            const int ready = remaining > 0 ? ::poll (&readable, 1, (int) remaining) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
            {
                timedOut = true;
                break;
            }
        }

        const auto count = ::read (readEnd, buffer, sizeof (buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;

        pending.append (buffer, (size_t) count);
        deliverCompleteLines (pending, lineCallback);
    }
    closeIfOpen (readEnd);

    int status = 0;
    bool reaped = false;

    // A tool may close its output and still run: the limit holds until it exits.
    if (timeoutMs >= 0 && ! timedOut)
    {
        for (;;)
        {
            const auto done = ::waitpid (pid, &status, WNOHANG);
            if (done == pid)
            {
                reaped = true;
                break;
            }
            if (done < 0 && errno != EINTR)
                break;
            if (std::chrono::steady_clock::now() >= deadline)
            {
                timedOut = true;
                break;
            }
            ::usleep (10000);
        }
    }

    if (timedOut)
        ::kill (-pid, SIGKILL);

    if (! pending.empty() && lineCallback)
        lineCallback (juce::String::fromUTF8 (pending.data(), (int) pending.size()));

    while (! reaped && ::waitpid (pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            reportError ("Unable to read the exit status of utility - " + name);
            return noExitStatus;
        }
    }

    if (timedOut)
    {
        lastCommandTimedOut = true;
        reportError ("Utility " + name + " did not finish within " + juce::String (timeoutMs) + " ms and was stopped");
        return noExitStatus;
    }

    if (WIFEXITED (status))
        return WEXITSTATUS (status);

    reportError ("Utility " + name + " was ended by signal " + juce::String (WTERMSIG (status)));
    return noExitStatus;
}
