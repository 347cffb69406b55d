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
        entry.clear();
    else
        answerWait.frameSent();

    return true;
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
    int idleCount = 0;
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

            if (! entry.pending)
            {
                ++idleCount;
            }
            else
            {
                idleCount = 0;

                if (entry.sentTimeMs == 0)
                {
                    if (! writePendingFrame())
                        streamRefused = true;
                }
                else if (entry.responseReceived)
                {
                    entry.clear();
                }
                else if (const auto elapsed = nowMs() - entry.sentTimeMs; elapsed < resendIntervalMs)
                {
                    waitMs = (int) (resendIntervalMs - elapsed);
                }
                else if (entry.resendCount < maxResends)
                {
                    ++entry.resendCount;
                    entry.sentTimeMs = 0;
                }
                else
                {
                    const auto sequenceNumber = entry.packet.buffer[2];

                    if (packetTimeoutCallback)
                        packetTimeoutCallback (sequenceNumber);

                    entry.clear();
                }
            }
        }

        if (streamRefused)
        {
            reportConnectionError();
            return;
        }

        if (idleCount >= 3)
            entryChanged.wait (1);
        else if (waitMs > 0)
            entryChanged.wait (waitMs);
    }
}
