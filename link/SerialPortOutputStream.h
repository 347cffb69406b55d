#pragma once

#include "link/SerialPort.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

// Writes bytes to the port, at most 128 per system call, on its own thread
// ("SerialOutThread"). write() never blocks on the port: with nothing queued
// it writes what the port takes at once itself, and queues the rest for the
// thread. On a write error the thread logs, marks the stream failed and
// ends; the port is left for its owner to close.
class SerialPortOutputStream : public juce::OutputStream,
                               public juce::Thread
{
public:
    static constexpr int maxChunk = 128;

    explicit SerialPortOutputStream (SerialPort* port);
    ~SerialPortOutputStream() override;

    bool write (const void* data, size_t count) override;
    void flush() override {}
    juce::int64 getPosition() override { return -1; }
    bool setPosition (juce::int64) override { return false; }

    virtual void cancel() {}

    // False once the port is closed or the thread met an error.
    bool isPortUsable() const noexcept;

    SerialPort* port = nullptr;
    int bufferedBytes = 0;
    juce::MemoryBlock buffer;
    juce::CriticalSection bufferLock;
    juce::WaitableEvent writeEvent;

    // When set by the owner: called on the stream's thread as it ends (a
    // failed write, a closed port, an exit), so that an owner blocked in a
    // wait of its own hears of it.
    std::function<void()> onStopped;

private:
    void run() override;
    // Under bufferLock with nothing queued: the bytes the port took.
    size_t writeWithoutBlocking (const void* data, size_t count);

    std::atomic<bool> failed { false };

    JUCE_DECLARE_NON_COPYABLE (SerialPortOutputStream)
};
