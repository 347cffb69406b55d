#include "platform/InotifyFolderChangeNotifier.h"

#include "foundation/DebugLog.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
    void log (const juce::String& message)
    {
        DebugLog ("FolderChangeNotifier", message);
    }

    // What a file's content, name or time can change by; the folder's own
    // end too.
    constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB
                                     | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
}

InotifyFolderChangeNotifier::InotifyFolderChangeNotifier()
{
    inotifyFd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    if (inotifyFd < 0)
        log ("No file-change notification (" + juce::String (std::strerror (errno)) + "): the folders are walked every second");
}

InotifyFolderChangeNotifier::~InotifyFolderChangeNotifier()
{
    if (inotifyFd >= 0)
        ::close (inotifyFd);
    if (wakeFd >= 0)
        ::close (wakeFd);
}

std::unique_ptr<FolderChangeNotifier> InotifyFolderChangeNotifier::create()
{
    auto notifier = std::make_unique<InotifyFolderChangeNotifier>();

    if (notifier->inotifyFd < 0 || notifier->wakeFd < 0)
        return FolderChangeNotifier::makeUnavailable();

    return notifier;
}

bool InotifyFolderChangeNotifier::watch (int folderId, const juce::File& folder)
{
    if (inotifyFd < 0 || folder.getFullPathName().isEmpty())
        return false;

    const int wd = ::inotify_add_watch (inotifyFd, folder.getFullPathName().toRawUTF8(), watchedEvents);

    if (wd < 0)
    {
        if (errno == ENOSPC && ! limitLogged)
        {
            limitLogged = true;
            log ("The system's limit of watched folders is reached (fs.inotify.max_user_watches): \""
                 + folder.getFullPathName() + "\" is walked every second instead");
        }

        return false;
    }

    folderOfWatch[wd] = folderId;
    return true;
}

void InotifyFolderChangeNotifier::wait (int timeoutMs, Changes& changes)
{
    pollfd fds[2] = { { inotifyFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
    const int ready = ::poll (fds, 2, timeoutMs < 0 ? -1 : timeoutMs);

    if (ready <= 0)
        return;

    if ((fds[1].revents & POLLIN) != 0)
    {
        uint64_t count = 0;
        (void) ::read (wakeFd, &count, sizeof (count));
    }

    if ((fds[0].revents & POLLIN) != 0)
        readEvents (changes);
}

void InotifyFolderChangeNotifier::readEvents (Changes& changes)
{
    alignas (inotify_event) char buffer[64 * 1024];

    for (;;)
    {
        const auto length = ::read (inotifyFd, buffer, sizeof (buffer));

        if (length <= 0)
            return;

        for (ssize_t at = 0; at + (ssize_t) sizeof (inotify_event) <= length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
            at += (ssize_t) sizeof (inotify_event) + (ssize_t) event->len;

            if ((event->mask & IN_Q_OVERFLOW) != 0)
            {
                changes.overflowed = true;
                continue;
            }

            const auto found = folderOfWatch.find (event->wd);

            if (found == folderOfWatch.end())
                continue;

            const int folderId = found->second;

            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) != 0)
            {
                // A moved folder is still watched where it went: not ours any more.
                if ((event->mask & IN_IGNORED) == 0)
                    ::inotify_rm_watch (inotifyFd, event->wd);

                folderOfWatch.erase (found);
                changes.lostFolders.insert (folderId);
                continue;
            }

            if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
                changes.names[folderId].insert (juce::String::fromUTF8 (event->name));
        }
    }
}

void InotifyFolderChangeNotifier::wake()
{
    const uint64_t one = 1;
    (void) ::write (wakeFd, &one, sizeof (one));
}
