#include "link/SerialPortOutputStream.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

SerialPortOutputStream::SerialPortOutputStream (SerialPort* p)
    : juce::Thread ("SerialOutThread"), port (p)
{
}

SerialPortOutputStream::~SerialPortOutputStream()
{
    signalThreadShouldExit();
    cancel();
    writeEvent.signal();   // the thread waits for bytes without a limit
    stopThread (5000);
}

bool SerialPortOutputStream::isPortUsable() const noexcept
{
    return port != nullptr && port->isOpen() && ! failed.load();
}

bool SerialPortOutputStream::write (const void* data, size_t count)
{
    {
        const juce::ScopedLock sl (bufferLock);

        // Nothing queued, so nothing is being written either (bytes leave the
        // queue only once written): the bytes can go out from here, without
        // waking the thread, as far as the port takes them without blocking.
        const auto written = bufferedBytes == 0 ? writeWithoutBlocking (data, count) : 0;

        if (written == count)
            return true;

        buffer.append (static_cast<const juce::uint8*> (data) + written, count - written);
        bufferedBytes += (int) (count - written);
    }

    writeEvent.signal();
    return true;
}

size_t SerialPortOutputStream::writeWithoutBlocking (const void* data, size_t count)
{
    if (! isPortUsable())
        return 0;

    const int fd = port->descriptor.load();
    size_t done = 0;

    while (done < count)
    {
        // A terminal reports room for writing only while less than 256 bytes
        // wait in its output queue, so a chunk of 128 goes without blocking;
        // a port that is behind leaves the bytes to the thread.
        pollfd writable { fd, POLLOUT, 0 };
        if (::poll (&writable, 1, 0) != 1 || (writable.revents & POLLOUT) == 0)
            break;

        const auto written = ::write (fd, static_cast<const juce::uint8*> (data) + done,
                                      juce::jmin ((size_t) maxChunk, count - done));

        if (written > 0)
            done += (size_t) written;
        else if (written < 0 && errno == EINTR)
            continue;
        else
            break;   // the thread tries the rest, and reports what fails
    }

    return done;
}

void SerialPortOutputStream::run()
{
    const juce::ScopeGuard tellOwner { [this] { if (onStopped) onStopped(); } };
    juce::uint8 chunk[maxChunk];

    while (! threadShouldExit())
    {
        if (! isPortUsable())
            return;

        int queued;
        {
            const juce::ScopedLock sl (bufferLock);
            queued = bufferedBytes;
        }

        if (queued == 0)
        {
            writeEvent.wait (-1);
            continue;
        }

        int count;
        {
            const juce::ScopedLock sl (bufferLock);
            count = juce::jmin (bufferedBytes, maxChunk);
            memcpy (chunk, buffer.getData(), (size_t) count);
        }

        // A device that stopped reading fills the terminal's buffer, and a
        // write then blocks until it reads again, perhaps never: wait for room
        // here instead, where a request to stop is still heard.
        const int fd = port->descriptor.load();
        pollfd room { fd, POLLOUT, 0 };
        const int ready = ::poll (&room, 1, 100);

        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;

        ssize_t written = -1;
        if (ready > 0 && (room.revents & POLLOUT) != 0)
            written = ::write (fd, chunk, (size_t) count);
        else if (ready > 0)
            errno = EIO;   // hung up: no room will ever come

        if (written < 0 && errno == EINTR)
            continue;

        if (written < 1)
        {
            port->DebugLog ("SerialPortOutputStream::run", "::write() couldn't write anything, errno: " + juce::String (errno));
            failed = true;
            return;
        }

        const juce::ScopedLock sl (bufferLock);
        buffer.removeSection (0, (size_t) written);
        bufferedBytes -= (int) written;
    }
}
