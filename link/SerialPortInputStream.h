#pragma once

#include "link/SerialPort.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

// Reads every byte that arrives on the port into a buffer, on its own thread
// ("SerialInThread"), taking all the bytes waiting (up to 4096) with each
// system call. read() never blocks for data. On a read error or a
// hung-up port the thread logs, marks the stream failed and ends; the port is
// left for its owner to close.
class SerialPortInputStream : public juce::InputStream,
                              public juce::ChangeBroadcaster,
                              public juce::Thread
{
public:
    explicit SerialPortInputStream (SerialPort* port);
    ~SerialPortInputStream() override;

    // -1 when the port is closed or the stream has failed, else the number of
    // bytes copied (0 when nothing is waiting).
    int read (void* destination, int count) override;
    bool isExhausted() override;
    juce::int64 getTotalLength() override;
    juce::int64 getPosition() override { return 0; }
    bool setPosition (juce::int64) override { return false; }
    juce::String readNextLine() override;

    virtual void cancel() {}

    // False once the port is closed or the thread met an error.
    bool isPortUsable() const noexcept;

    // Signalled whenever a byte has been buffered, so a reader that ran out
    // of work can wait for more instead of sleeping blind.
    juce::WaitableEvent bytesArrived;
    // Counts the reads that buffered bytes: a reader may watch it without the
    // lock, which the reading thread would otherwise have to wait for.
    std::atomic<juce::uint32> arrivals { 0 };

    SerialPort* port = nullptr;
    int bufferedBytes = 0;
    juce::MemoryBlock buffer;
    juce::CriticalSection bufferLock;
    int notificationMode = 0;
    char notificationCharacter = 0;

private:
    void run() override;

    static constexpr int readChunk = 4096;

    std::atomic<bool> failed { false };
    juce::uint8 chunk[readChunk];
    // Wakes the reader out of its wait when the stream is destroyed.
    const int wakeDescriptor;

    JUCE_DECLARE_NON_COPYABLE (SerialPortInputStream)
};
