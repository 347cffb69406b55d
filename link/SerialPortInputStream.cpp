#include "link/SerialPortInputStream.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

SerialPortInputStream::SerialPortInputStream (SerialPort* p)
    : juce::Thread ("SerialInThread"), port (p)
{
}

SerialPortInputStream::~SerialPortInputStream()
{
    signalThreadShouldExit();
    cancel();
    stopThread (5000);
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
    while (! threadShouldExit())
    {
        if (! isPortUsable())
            return;

        const int fd = port->descriptor.load();
        juce::uint8 byte = 0;
        const auto result = ::read (fd, &byte, 1);

        if (result == 1)
        {
            {
                const juce::ScopedLock sl (bufferLock);

                if ((size_t) bufferedBytes >= buffer.getSize())
                    buffer.ensureSize ((size_t) juce::jmax (1024, bufferedBytes * 2));

                static_cast<juce::uint8*> (buffer.getData())[bufferedBytes++] = byte;
            }

            bytesArrived.signal();
            continue;
        }

        int error = errno;

        if (result == 0)
        {
            // A hung-up terminal (device unplugged) reads 0 bytes at once for
            // ever; only poll tells it apart from the read time-out.
            pollfd pfd { fd, POLLIN, 0 };

            if (::poll (&pfd, 1, 0) <= 0 || (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0)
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
