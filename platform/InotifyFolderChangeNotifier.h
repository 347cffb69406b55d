#pragma once

#include "foundation/FolderChangeNotifier.h"

#include <unordered_map>

// The kernel's file-change notification (inotify) for the folder monitors:
// one descriptor for all of a monitor's folders, and an event descriptor
// that wake() writes, both waited on with poll. Without inotify (no
// descriptor left, the system's limit of watches reached) it watches
// nothing and the folders are walked instead.
class InotifyFolderChangeNotifier : public FolderChangeNotifier
{
public:
    InotifyFolderChangeNotifier();
    ~InotifyFolderChangeNotifier() override;

    bool watch (int folderId, const juce::File& folder) override;
    void wait (int timeoutMs, Changes& changes) override;
    void wake() override;

    // The notifier the managers use: this one where inotify works, the
    // unavailable one where it does not.
    static std::unique_ptr<FolderChangeNotifier> create();

private:
    void readEvents (Changes& changes);

    int inotifyFd = -1;
    int wakeFd = -1;
    std::unordered_map<int, int> folderOfWatch;
    bool limitLogged = false;

    JUCE_DECLARE_NON_COPYABLE (InotifyFolderChangeNotifier)
};
