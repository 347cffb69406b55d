#pragma once

#include "link/SerialPort.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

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

    // Signalled whenever bytes have been buffered and when the stream's
    // thread ends, so a reader that ran out of work can block until there is
    // more.
    juce::WaitableEvent bytesArrived;
    // When set before the thread starts: called on the stream's thread each
    // time bytes have been buffered, so that its owner takes them there and
    // then, without a hand-over to a thread of its own. bytesArrived is then
    // signalled only as the thread ends.
    std::function<void()> onBytesArrived;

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
