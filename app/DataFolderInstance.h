#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// One running application per data folder. The first start holds a lock on
// a file in the folder and one on the folder itself for as long as it runs
// (so a lock file that cannot be opened never lets a second copy in), and
// listens on a named pipe beside it; a later start finds a lock taken, asks
// the holder through the pipe to bring its window forward, and ends without
// touching the folder's files or the device.
class DataFolderInstance
{
public:
    static constexpr const char* lockFileName = "Mivu.lock";
    static constexpr const char* channelFileName = "Mivu.instance";

    DataFolderInstance() = default;
    ~DataFolderInstance();

    // Takes the folder (which must exist) for this process. False only when
    // another process holds it (the folder or its lock file); a folder that
    // cannot be locked at all (a file system without locks) is not refused.
    bool acquire (const juce::File& dataFolder);

    // Asks the process that holds the folder to show itself. False when it
    // could not be reached within timeoutMs.
    static bool askHolderToShowItself (const juce::File& dataFolder, int timeoutMs = 3000);

    // Runs on the message thread when a later start asked the holder to show
    // itself; set before acquire.
    std::function<void()> onAnotherStart;

private:
    void listen (const juce::File& channel);
    // Locks an open descriptor; false only when another holder has it.
    static bool takeLock (int& fd);

    int lockFd = -1;
    int folderFd = -1;
    int channelFd = -1;

    DataFolderInstance (const DataFolderInstance&) = delete;
    DataFolderInstance& operator= (const DataFolderInstance&) = delete;
};
