#pragma once

#include <juce_core/juce_core.h>

#include "tests/support/PumpUntil.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace mivutest
{
    // Starts a command (the program, then its arguments) with this
    // process's environment, XDG_CONFIG_HOME replaced, so that it keeps its
    // files in a folder of the caller's. Its standard output and error are
    // appended to outputFile (or dropped when that is empty). Returns the
    // child's id, or -1 when it could not start.
    inline pid_t spawnWithConfigHome (std::vector<std::string> command, const juce::File& configHome,
                                      const juce::File& outputFile = {})
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (! juce::String (*e).startsWith ("XDG_CONFIG_HOME="))
                environment.emplace_back (*e);
        environment.push_back ("XDG_CONFIG_HOME=" + configHome.getFullPathName().toStdString());

        std::vector<char*> envp;
        for (auto& e : environment)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        const auto output = outputFile == juce::File() ? std::string ("/dev/null")
                                                       : outputFile.getFullPathName().toStdString();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        std::vector<char*> argv;
        for (auto& argument : command)
            argv.push_back (argument.data());
        argv.push_back (nullptr);
        pid_t pid = -1;
        if (command.empty() || posix_spawnp (&pid, command[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        return pid;
    }

    inline pid_t spawnWithConfigHome (const std::string& program, const juce::File& configHome,
                                      const juce::File& outputFile = {})
    {
        return spawnWithConfigHome (std::vector<std::string> { program }, configHome, outputFile);
    }

    // Pumps the message loop until the child ends, its wait status in
    // `status`; one still running after the hang guard is killed and false
    // returned.
    inline bool waitForChild (pid_t pid, int& status, int hangGuardMs)
    {
        if (mivutest::pumpUntil ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; }, hangGuardMs))
            return true;

        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        return false;
    }
}
