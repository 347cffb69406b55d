#pragma once

#include "link/AnswerWait.h"
#include "link/SerialPortInputStream.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// Moves received bytes from the input stream to the frame parser in blocks of
// up to 1024 ("QuorCommSerialPortInput").
class QuorCommSerialPortInput : private juce::Thread
{
public:
    static constexpr int blockSize = 1024;

    QuorCommSerialPortInput();
    ~QuorCommSerialPortInput() override;

    void start();
    // Asks the thread to end and waits for it.
    void stop (int timeoutMs);

    std::function<void (const juce::uint8* data, juce::uint16 count)> parseCallback;
    std::function<void()> connectionErrorCallback;
    std::unique_ptr<SerialPortInputStream> inputStream;
    // When set: the thread does not block while an answer may be on its way.
    const AnswerWait* answerWait = nullptr;

private:
    void run() override;
    void reportConnectionError();

    juce::uint8 block[blockSize];

    JUCE_DECLARE_NON_COPYABLE (QuorCommSerialPortInput)
};
