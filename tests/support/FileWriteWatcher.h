#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

// Sees every completed write of the files in one folder through inotify: a
// file closed after writing, or a file renamed into place (an atomic
// replace). Each write is stamped with the millisecond counter when poll()
// notices it, so callers poll from their message-loop pump.
class FileWriteWatcher
{
public:
    explicit FileWriteWatcher (const juce::File& folder)
    {
        fd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0)
            ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }

    ~FileWriteWatcher()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isWatching() const { return fd >= 0; }

    std::vector<double> writesOf (const juce::String& fileName)
    {
        poll();
        std::lock_guard<std::mutex> l (mutex);
        return writes[fileName];
    }

    void poll()
    {
        alignas (inotify_event) char buffer[8192];

        for (;;)
        {
            const auto length = ::read (fd, buffer, sizeof (buffer));
            if (length <= 0)
                return;

            const auto now = juce::Time::getMillisecondCounterHiRes();
            std::lock_guard<std::mutex> l (mutex);

            for (ssize_t offset = 0; offset < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
                if (event->len > 0)
                    writes[juce::String::fromUTF8 (event->name)].push_back (now);

                offset += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }
    }

private:
    int fd = -1;
    std::mutex mutex;
    std::map<juce::String, std::vector<double>> writes;
};
