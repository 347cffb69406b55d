#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <set>

// Tells a folder monitor's thread which of its folders' files changed, so it
// looks at those instead of walking every folder. Used by that one thread,
// except wake(), which any thread may call.
class FolderChangeNotifier
{
public:
    struct Changes
    {
        // By folder id: names of files created, written, moved or deleted.
        std::map<int, std::set<juce::String>> names;

        // Folders no longer watched (deleted, moved or unmounted): walked,
        // and watched again once they can be.
        std::set<int> lostFolders;

        // Changes were dropped: every folder is walked.
        bool overflowed = false;

        bool isEmpty() const { return names.empty() && lostFolders.empty() && ! overflowed; }
    };

    virtual ~FolderChangeNotifier() = default;

    // Starts telling changes of the files directly inside the folder; false
    // when it cannot (no notification, or not on this file system), and
    // then the folder must be walked to see them.
    virtual bool watch (int folderId, const juce::File& folder) = 0;

    // Blocks until a watched folder changed, wake() was called or the time
    // ran out (a negative time waits for one of the first two), and adds
    // what changed to `changes`.
    virtual void wait (int timeoutMs, Changes& changes) = 0;

    virtual void wake() = 0;

    // Watches nothing: every folder is walked. Where there is no
    // notification, and for tests that must do without it.
    static std::unique_ptr<FolderChangeNotifier> makeUnavailable();
};
