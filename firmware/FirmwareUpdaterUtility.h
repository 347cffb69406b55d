#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Driver of one external flashing tool, run as a child process.
// A driver object is used by one thread at a time; its callbacks run there.
class FirmwareUpdaterUtility
{
public:
    virtual ~FirmwareUpdaterUtility() = default;

    // Error texts; when empty, errors are reported nowhere.
    std::function<void (const juce::String&)> onError;
    // Progress lines, the command lines run ("Executing: ...") and forwarded tool output.
    std::function<void (const juce::String&)> onLog;

    // The tool's executable relative to the update utilities folder: folder, "/", file name.
    juce::String executableRelativePath;
    // The tool's executable; its owner points it into the utilities folder.
    juce::File updaterExecutable;
    // Display name, appended to error texts.
    juce::String name;

    // The result of executeCommand when the tool gave no exit status: it
    // could not be started, a signal ended it, or it ran out of time.
    static constexpr int noExitStatus = -1;

    // Runs updaterExecutable with the given arguments, never through a shell:
    // the executable's full path is put first in the caller's list, and empty
    // arguments are left out of what the tool receives. Standard output and
    // error are merged; every line ("\n" or "\r" ends one, and a last line
    // without an ending is delivered too) goes to lineCallback, if set, on
    // this thread as it arrives. Blocks until the tool has exited; with a
    // time-out (ms, -1 for none) a tool still running then is stopped.
    // Returns its exit status (0 to 255), or noExitStatus.
    int executeCommand (juce::StringArray& arguments,
                        const std::function<void (const juce::String&)>& lineCallback,
                        int timeoutMs = -1);

protected:
    FirmwareUpdaterUtility() = default;

    void reportError (const juce::String& text) const;
    void log (const juce::String& text) const;

private:
    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdaterUtility)
};
