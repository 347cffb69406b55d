#pragma once

#include "link/QuorCommPacket.h"
#include "link/SerialPortOutputStream.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// Writes the one frame in flight and resends it every 301 ms until it is
// answered, five writes at most ("QuorCommSerialPortOutput").
class QuorCommSerialPortOutput : private juce::Thread
{
public:
    static constexpr juce::int64 resendIntervalMs = 301;
    static constexpr int maxResends = 4;

    struct PacketEntry
    {
        // Drops the frame: flags off, buffer freed, counters 0.
        void clear();

        juce::CriticalSection lock;
        QuorCommPacket packet;
        juce::HeapBlock<juce::uint8> storage;
        bool pending = false;
        bool expectResponse = false;
        bool responseReceived = false;
        juce::int64 sentTimeMs = 0;
        int resendCount = 0;
    };

    QuorCommSerialPortOutput();
    ~QuorCommSerialPortOutput() override;

    void start();
    // Asks the thread to end and waits for it.
    void stop (int timeoutMs);

    // Under the entry's lock, with a frame pending: hands it to the output
    // stream now and notes the time, leaving the entry once it expects no
    // answer. False when there is no usable stream or the stream refused it;
    // the frame is then left for the thread, which reports the failure.
    bool writePendingFrame();

    // Under the entry's lock: drops the frame in flight (PacketEntry::clear)
    // and tells entryFreedCallback.
    void freeEntry();

    // Destroys the stream under the entry's lock, so that a writer on
    // another thread never meets it half gone. The thread must have ended.
    void releaseStream();

    std::function<void (juce::uint8 sequenceNumber)> packetTimeoutCallback;
    std::function<void()> connectionErrorCallback;
    std::unique_ptr<SerialPortOutputStream> outputStream;
    PacketEntry outboundPacketEntry;

    // Signalled when the thread has something to do before its wait ends
    // (a frame to write, a frame stored while it waits without a limit) and
    // when the output stream's thread ends. The thread blocks on it: without
    // a frame in flight until then, with one until its resend is due.
    juce::WaitableEvent entryChanged;

    // Under the entry's lock: the thread's last wait had no limit (nothing
    // was in flight). A frame written meanwhile must wake it; one written
    // while it waits for an earlier frame's resend time need not, as that
    // wait ends before this frame's resend is due and the thread looks again.
    bool waitsWithoutLimit = true;

    // Called with the entry's lock held whenever a frame leaves the entry
    // (answered, given up, dropped), so a sender waiting for the link to
    // take the next frame need not look again and again.
    std::function<void()> entryFreedCallback;

private:
    void run() override;
    void reportConnectionError();

    JUCE_DECLARE_NON_COPYABLE (QuorCommSerialPortOutput)
};
