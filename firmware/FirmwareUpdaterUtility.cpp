#include "firmware/FirmwareUpdaterUtility.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // Owns the spawn attributes so every early return releases them.
    struct SpawnActions
    {
        SpawnActions()  { ok = ::posix_spawn_file_actions_init (&actions) == 0; }
        ~SpawnActions() { if (ok) ::posix_spawn_file_actions_destroy (&actions); }

        posix_spawn_file_actions_t actions;
        bool ok = false;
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
                                            const std::function<void (const juce::String&)>& lineCallback)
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

    SpawnActions spawn;
    const bool actionsReady = spawn.ok
        && ::posix_spawn_file_actions_addopen (&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
        && ::posix_spawn_file_actions_adddup2 (&spawn.actions, writeEnd, STDOUT_FILENO) == 0
        && ::posix_spawn_file_actions_adddup2 (&spawn.actions, writeEnd, STDERR_FILENO) == 0
        // The tool gets none of our other descriptors (serial ports, log files).
        && ::posix_spawn_file_actions_addclosefrom_np (&spawn.actions, STDERR_FILENO + 1) == 0;

    pid_t pid = -1;
    const int spawnError = actionsReady
        ? ::posix_spawn (&pid, argv[0], &spawn.actions, nullptr, argv.data(), environ)
        : ENOMEM;

    closeIfOpen (writeEnd);

    if (spawnError != 0)
    {
        closeIfOpen (readEnd);
        reportError ("Unable to start utility - " + name + " (" + program + ": "
                     + juce::String (std::strerror (spawnError)) + ")");
        return noExitStatus;
    }

    std::string pending;
    char buffer[1024];
    for (;;)
    {
        const auto count = ::read (readEnd, buffer, sizeof (buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;

        pending.append (buffer, (size_t) count);
        deliverCompleteLines (pending, lineCallback);
    }
    closeIfOpen (readEnd);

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

    if (WIFEXITED (status))
        return WEXITSTATUS (status);

    reportError ("Utility " + name + " was ended by signal " + juce::String (WTERMSIG (status)));
    return noExitStatus;
}
