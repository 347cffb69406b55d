#pragma once

#include "link/QuorCommPacket.h"
#include "link/SerialPortOutputStream.h"

#include <juce_core/juce_core.h>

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

    std::function<void (juce::uint8 sequenceNumber)> packetTimeoutCallback;
    std::function<void()> connectionErrorCallback;
    std::unique_ptr<SerialPortOutputStream> outputStream;
    PacketEntry outboundPacketEntry;

    // Signalled when a frame is stored or answered. The thread waits on it
    // instead of sleeping or spinning: a new frame goes out and an answer is
    // taken at once, and a resend still leaves on time.
    juce::WaitableEvent entryChanged;

private:
    void run() override;
    void reportConnectionError();

    JUCE_DECLARE_NON_COPYABLE (QuorCommSerialPortOutput)
};
