#include "link/SerialPortOutputStream.h"

#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

SerialPortOutputStream::SerialPortOutputStream (SerialPort* p)
    : juce::Thread ("SerialOutThread"), port (p)
{
}

SerialPortOutputStream::~SerialPortOutputStream()
{
    signalThreadShouldExit();
    cancel();
    writeEvent.signal();   // don't sit out the 100 ms wait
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
        buffer.append (data, count);
        bufferedBytes += (int) count;
    }

    writeEvent.signal();
    return true;
}

void SerialPortOutputStream::run()
{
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
            if (moreBytesDue && moreBytesDue())
                std::this_thread::yield();
            else
                writeEvent.wait (100);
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
