#pragma once

#include "link/QuorComm.h"

#include <atomic>
#include <mutex>
#include <vector>

// A link for the engine fuzzer: always open, sends nothing, and remembers the
// sequence number of the last frame the engine wrote, so the fuzzer can answer
// the command in flight. Payloads reach the engine through the callback the
// engine installed, as they would from a link thread.
class EngineFuzzLink : public QuorComm
{
public:
    explicit EngineFuzzLink (CommType type)
    {
        commType = type;
        status = openingSuccess;
    }

    void open() override {}
    bool isOpen() override { return true; }
    void close() override {}
    void reset() override {}
    bool isOutputAvailable() override { return true; }
    void setResponseReceived (juce::uint8) override {}

    void write (const juce::uint8*, juce::uint16, juce::uint8 n, bool, CommsSignatureVersion) override
    {
        lastWrittenSequence = n;
        ++writes;
    }

    void deliver (const std::vector<juce::uint8>& payload, juce::uint8 n)
    {
        if (payloadCallback)
            payloadCallback (payload.data(), (juce::uint16) payload.size(), n);
    }

    std::atomic<int> lastWrittenSequence { -1 };
    std::atomic<juce::uint64> writes { 0 };
};
