#include "link/SerialPortInputStream.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

SerialPortInputStream::SerialPortInputStream (SerialPort* p)
    : juce::Thread ("SerialInThread"), port (p),
      wakeDescriptor (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

SerialPortInputStream::~SerialPortInputStream()
{
    signalThreadShouldExit();
    cancel();

    if (wakeDescriptor >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write (wakeDescriptor, &one, sizeof (one));
    }

    stopThread (5000);

    if (wakeDescriptor >= 0)
        ::close (wakeDescriptor);
}

bool SerialPortInputStream::isPortUsable() const noexcept
{
    return port != nullptr && port->isOpen() && ! failed.load();
}

int SerialPortInputStream::read (void* destination, int count)
{
    if (! isPortUsable())
        return -1;

    const juce::ScopedLock sl (bufferLock);
    const int taken = juce::jmax (0, juce::jmin (count, bufferedBytes));

    if (taken > 0)
    {
        memcpy (destination, buffer.getData(), (size_t) taken);

        if (taken < bufferedBytes)
            memmove (buffer.getData(), static_cast<char*> (buffer.getData()) + taken, (size_t) (bufferedBytes - taken));

        bufferedBytes -= taken;
    }

    return taken;
}

bool SerialPortInputStream::isExhausted()
{
    const juce::ScopedLock sl (bufferLock);
    return bufferedBytes == 0;
}

juce::int64 SerialPortInputStream::getTotalLength()
{
    const juce::ScopedLock sl (bufferLock);
    return bufferedBytes;
}

juce::String SerialPortInputStream::readNextLine()
{
    juce::String line;
    char c = 0;

    while (read (&c, 1) == 1)
    {
        if (c == '\n')
            break;

        line += juce::String::charToString ((juce::juce_wchar) (juce::uint8) c);
    }

    return line.trim();
}

void SerialPortInputStream::run()
{
    // However the thread ends, a reader blocked on it wakes to find out why.
    const juce::ScopeGuard wakeReader { [this] { bytesArrived.signal(); } };

    while (! threadShouldExit())
    {
        if (! isPortUsable())
            return;

        const int fd = port->descriptor.load();

        // Sleep until a byte comes, the port hangs up or the owner wants the
        // thread to end. The terminal's own 0.5 s read time-out bounds the
        // wait, so that a port closed under the stream is seen: two wake-ups
        // a second at most.
        pollfd fds[2] = { { fd, POLLIN, 0 }, { wakeDescriptor, POLLIN, 0 } };
        const int ready = ::poll (fds, wakeDescriptor >= 0 ? 2 : 1, 500);

        if (ready == 0 || (ready < 0 && errno == EINTR) || (fds[1].revents & POLLIN) != 0)
            continue;

        // Every byte that is waiting in one call: a byte per call costs a
        // system call, a lock and a wake-up of the reader for each byte, which
        // made a full-size frame take milliseconds to come in.
        const auto result = ::read (fd, chunk, sizeof (chunk));

        if (result > 0)
        {
            {
                const juce::ScopedLock sl (bufferLock);
                const auto needed = (size_t) bufferedBytes + (size_t) result;

                if (needed > buffer.getSize())
                    buffer.ensureSize (juce::jmax ((size_t) 1024, needed * 2));

                memcpy (static_cast<juce::uint8*> (buffer.getData()) + bufferedBytes, chunk, (size_t) result);
                bufferedBytes += (int) result;
            }

            if (onBytesArrived)
                onBytesArrived();
            else
                bytesArrived.signal();

            continue;
        }

        int error = errno;

        if (result == 0)
        {
            // A hung-up terminal (device unplugged) reads 0 bytes at once for
            // ever; only poll's flags tell it apart from the read time-out.
            if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0)
                continue;

            error = EIO;
        }
        else if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
        {
            continue;
        }

        port->DebugLog ("SerialPortInputStream::run", "::read() returned -1, errno: " + juce::String (error));
        failed = true;
        return;
    }
}
