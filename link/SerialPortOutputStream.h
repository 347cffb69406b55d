#pragma once

#include "link/SerialPort.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

// Writes queued bytes to the port on its own thread ("SerialOutThread"), at
// most 128 per system call. write() only queues and never blocks on the port.
// On a write error the thread logs, marks the stream failed and ends; the port
// is left for its owner to close.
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

    // When set by the owner: while it returns true, bytes are about to be
    // queued, and the thread looks for them without blocking.
    std::function<bool()> moreBytesDue;

private:
    void run() override;

    std::atomic<bool> failed { false };

    JUCE_DECLARE_NON_COPYABLE (SerialPortOutputStream)
};
