#pragma once

#include "link/SerialPortInputStream.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// Moves received bytes from the input stream to the frame parser in blocks of
// up to 1024. The parsing runs on the stream's own thread as the bytes come
// in, which spares every frame a hand-over between threads; this thread
// ("QuorCommSerialPortInput") blocks until the stream's thread ends and
// reports the port's failure.
class QuorCommSerialPortInput : private juce::Thread
{
public:
    static constexpr int blockSize = 1024;

    QuorCommSerialPortInput();
    ~QuorCommSerialPortInput() override;

    // Starts the stream in inputStream (not yet started) with this thread.
    void start();
    // Asks the thread to end and waits for it.
    void stop (int timeoutMs);

    std::function<void (const juce::uint8* data, juce::uint16 count)> parseCallback;
    std::function<void()> connectionErrorCallback;
    std::unique_ptr<SerialPortInputStream> inputStream;

private:
    void run() override;
    void parseWaitingBytes (SerialPortInputStream& stream);
    void reportConnectionError();

    juce::uint8 block[blockSize];

    JUCE_DECLARE_NON_COPYABLE (QuorCommSerialPortInput)
};
