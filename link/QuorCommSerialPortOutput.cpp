#include "link/QuorCommSerialPortOutput.h"

namespace
{
    // Monotonic, so a change of the system clock cannot stall or rush resends.
    juce::int64 nowMs() noexcept
    {
        return (juce::int64) juce::Time::getMillisecondCounterHiRes();
    }
}

void QuorCommSerialPortOutput::PacketEntry::clear()
{
    pending = false;
    expectResponse = false;
    responseReceived = false;
    storage.free();
    packet.buffer = nullptr;
    packet.size = 0;
    packet.version = (CommsSignatureVersion) 0;
    sentTimeMs = 0;
    resendCount = 0;
}

QuorCommSerialPortOutput::QuorCommSerialPortOutput()
    : juce::Thread ("QuorCommSerialPortOutput")
{
}

QuorCommSerialPortOutput::~QuorCommSerialPortOutput()
{
    stop (5000);
    releaseStream();
    const juce::ScopedLock sl (outboundPacketEntry.lock);
    outboundPacketEntry.clear();
}

bool QuorCommSerialPortOutput::writePendingFrame()
{
    auto& entry = outboundPacketEntry;

    if (outputStream == nullptr || ! outputStream->isPortUsable())
        return false;

    entry.sentTimeMs = nowMs();

    if (! outputStream->write (entry.packet.buffer, entry.packet.size))
    {
        entry.sentTimeMs = 0;
        return false;
    }

    if (! entry.expectResponse)
        freeEntry();

    return true;
}

void QuorCommSerialPortOutput::freeEntry()
{
    outboundPacketEntry.clear();

    if (entryFreedCallback)
        entryFreedCallback();
}

void QuorCommSerialPortOutput::releaseStream()
{
    const juce::ScopedLock sl (outboundPacketEntry.lock);
    outputStream.reset();
}

void QuorCommSerialPortOutput::start()
{
    startThread();
}

void QuorCommSerialPortOutput::stop (int timeoutMs)
{
    signalThreadShouldExit();
    entryChanged.signal();
    stopThread (timeoutMs);
}

void QuorCommSerialPortOutput::reportConnectionError()
{
    if (connectionErrorCallback)
        connectionErrorCallback();
}

void QuorCommSerialPortOutput::run()
{
    auto& entry = outboundPacketEntry;

    while (! threadShouldExit())
    {
        if (outputStream == nullptr || ! outputStream->isPortUsable())
        {
            reportConnectionError();
            return;
        }

        bool streamRefused = false;
        int waitMs = 0;
        {
            const juce::ScopedLock sl (entry.lock);

            if (entry.pending)
            {
                if (entry.sentTimeMs == 0)
                {
                    if (! writePendingFrame())
                        streamRefused = true;
                }
                else if (entry.responseReceived)
                {
                    freeEntry();
                }
                else if (nowMs() - entry.sentTimeMs >= resendIntervalMs)
                {
                    if (entry.resendCount < maxResends)
                    {
                        ++entry.resendCount;
                        entry.sentTimeMs = 0;
                    }
                    else
                    {
                        const auto sequenceNumber = entry.packet.buffer[2];

                        if (packetTimeoutCallback)
                            packetTimeoutCallback (sequenceNumber);

                        freeEntry();
                    }
                }
            }

            // Blocks until there is something to do: with nothing in flight
            // until the next frame, with a frame written until its resend
            // is due (an answer frees the entry without waking the thread).
            if (! entry.pending)
                waitMs = -1;
            else if (entry.sentTimeMs != 0 && ! entry.responseReceived)
                waitMs = (int) juce::jmax ((juce::int64) 1, resendIntervalMs - (nowMs() - entry.sentTimeMs));

            waitsWithoutLimit = waitMs < 0;
        }

        if (streamRefused)
        {
            reportConnectionError();
            return;
        }

        if (waitMs != 0)
            entryChanged.wait (waitMs);
    }
}
