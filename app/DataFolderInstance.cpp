#include "app/DataFolderInstance.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // A pipe we made ourselves: anything else under the name (a file, a
    // link) is replaced.
    bool makeChannel (const juce::File& channel)
    {
        const auto path = channel.getFullPathName();
        struct stat info {};

        if (::lstat (path.toRawUTF8(), &info) == 0)
        {
            if (S_ISFIFO (info.st_mode) && info.st_uid == ::geteuid())
                return true;
            ::unlink (path.toRawUTF8());
        }

        return ::mkfifo (path.toRawUTF8(), 0600) == 0;
    }
}

DataFolderInstance::~DataFolderInstance()
{
    if (channelFd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (channelFd);
        ::close (channelFd);
    }

    // The locks go with the descriptors; the file stays for the next start.
    for (const int fd : { lockFd, folderFd })
        if (fd >= 0)
            ::close (fd);
}

bool DataFolderInstance::acquire (const juce::File& dataFolder)
{
    // The folder itself is locked as well as "Mivu.lock": whatever stands
    // under the file's name (a folder, a link, a file we may not open),
    // one holder per folder still holds. Close-on-exec: a tool started from
    // here must not keep a lock after the application ended.
    folderFd = ::open (dataFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (! takeLock (folderFd))
        return false;

    const auto lockPath = dataFolder.getChildFile (lockFileName).getFullPathName();
    lockFd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (! takeLock (lockFd))
    {
        ::close (folderFd);
        folderFd = -1;
        return false;
    }

    listen (dataFolder.getChildFile (channelFileName));
    return true;
}

bool DataFolderInstance::takeLock (int& fd)
{
    // What cannot be opened or locked at all (a file system without locks)
    // is no other holder; the other lock decides.
    if (fd < 0 || ::flock (fd, LOCK_EX | LOCK_NB) == 0)
        return true;

    const bool heldElsewhere = (errno == EWOULDBLOCK);
    ::close (fd);
    fd = -1;
    return ! heldElsewhere;
}

void DataFolderInstance::listen (const juce::File& channel)
{
    if (! makeChannel (channel))
        return;

    // Read and write, so the pipe never reads as closed between two starts.
    channelFd = ::open (channel.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (channelFd < 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (channelFd, [this] (int fd)
    {
        char bytes[64];
        if (::read (fd, bytes, sizeof (bytes)) > 0 && onAnotherStart)
            onAnotherStart();
    });
}

bool DataFolderInstance::askHolderToShowItself (const juce::File& dataFolder, int timeoutMs)
{
    const auto path = dataFolder.getChildFile (channelFileName).getFullPathName();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The holder may still be starting and not listen yet.
    for (;;)
    {
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);

        if (fd >= 0)
        {
            struct stat info {};
            const bool isPipe = ::fstat (fd, &info) == 0 && S_ISFIFO (info.st_mode);
            const char byte = 's';
            const bool sent = isPipe && ::write (fd, &byte, 1) == 1;
            ::close (fd);
            return sent;
        }

        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::Thread::sleep (50);
    }
}
