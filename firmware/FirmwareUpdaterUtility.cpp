#include "firmware/FirmwareUpdaterUtility.h"

#include <cerrno>
#include <chrono>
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

    if (timedOut)
        ::kill (-pid, SIGKILL);

    if (! pending.empty() && lineCallback)
        lineCallback (juce::String::fromUTF8 (pending.data(), (int) pending.size()));

    int status = 0;
    while (::waitpid (pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            reportError ("Unable to read the exit status of utility - " + name);
            return noExitStatus;
        }
    }

    if (timedOut)
    {
        reportError ("Utility " + name + " did not finish within " + juce::String (timeoutMs) + " ms and was stopped");
        return noExitStatus;
    }

    if (WIFEXITED (status))
        return WEXITSTATUS (status);

    reportError ("Utility " + name + " was ended by signal " + juce::String (WTERMSIG (status)));
    return noExitStatus;
}
