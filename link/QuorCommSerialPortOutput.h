#pragma once

#include "link/AnswerWait.h"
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

    // Destroys the stream under the entry's lock, so that a writer on
    // another thread never meets it half gone. The thread must have ended.
    void releaseStream();

    std::function<void (juce::uint8 sequenceNumber)> packetTimeoutCallback;
    std::function<void()> connectionErrorCallback;
    std::unique_ptr<SerialPortOutputStream> outputStream;
    PacketEntry outboundPacketEntry;

    // Signalled when a frame is stored or answered. The thread waits on it
    // instead of sleeping or spinning: a new frame goes out and an answer is
    // taken at once, and a resend still leaves on time.
    juce::WaitableEvent entryChanged;

    // Frames that await an answer and their answers, for the threads that
    // carry them (link/AnswerWait.h); used without the entry's lock.
    AnswerWait answerWait;

private:
    void run() override;
    void reportConnectionError();

    JUCE_DECLARE_NON_COPYABLE (QuorCommSerialPortOutput)
};
