#include "app/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    std::atomic<int> signalWriteEnd { -1 };
    const int quitSignals[] = { SIGTERM, SIGHUP };

    void handleQuitSignal (int)
    {
        const int saved = errno;
        const int fd = signalWriteEnd.load();
        const char byte = 'q';
        if (fd >= 0)
            (void) ::write (fd, &byte, 1);
        errno = saved;
    }
}

QuitSignals::QuitSignals (std::function<void()> callback)
    : onSignal (std::move (callback))
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    signalWriteEnd.store (ends[1]);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        char bytes[16];
        if (::read (fd, bytes, sizeof (bytes)) > 0 && onSignal)
            onSignal();
    });

    struct sigaction action {};
    action.sa_handler = handleQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (int signalNumber : quitSignals)
        sigaction (signalNumber, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    for (int signalNumber : quitSignals)
        std::signal (signalNumber, SIG_DFL);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (signalWriteEnd.exchange (-1));
    ::close (readEnd);
}
