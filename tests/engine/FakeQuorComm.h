#pragma once

#include "link/QuorComm.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// A link that records what the engine does to it and lets a test play the
// device: inject payloads and statuses through the engine's own callbacks,
// from the test's thread or from inside write (a device that answers at once).
class FakeQuorComm : public QuorComm
{
public:
    struct Write
    {
        std::vector<juce::uint8> payload;
        juce::uint8 sequenceNumber;
        bool expectResponse;
        CommsSignatureVersion version;
    };

    explicit FakeQuorComm (CommType type)
    {
        commType = type;
        status = openingSuccess;
    }

    void open() override { record ("open"); openFlag = true; }
    bool isOpen() override { return openFlag; }
    void close() override { record ("close"); openFlag = false; }
    void reset() override { record ("reset"); }
    bool isOutputAvailable() override { return outputAvailable; }

    void setResponseReceived (juce::uint8 n) override
    {
        record ("ack " + juce::String (n));
        std::lock_guard<std::mutex> l (mutex);
        responses.push_back (n);
    }

    void write (const juce::uint8* payload, juce::uint16 length, juce::uint8 n,
                bool expectResponse, CommsSignatureVersion version) override
    {
        record ("write " + juce::String (n));
        const Write w { std::vector<juce::uint8> (payload, payload + length), n, expectResponse, version };
        {
            std::lock_guard<std::mutex> l (mutex);
            writes.push_back (w);
        }

        if (onWrite)
            onWrite (w);
    }

    // Device side: hand a payload to the engine as a link thread would.
    void inject (std::vector<juce::uint8> payload, juce::uint8 n)
    {
        if (payloadCallback)
            payloadCallback (payload.data(), (juce::uint16) payload.size(), n);
    }

    void injectAck (juce::uint8 n, juce::uint16 error = 0)
    {
        inject ({ 1, (juce::uint8) (error >> 8), (juce::uint8) (error & 0xFF) }, n);
    }

    void injectStatus (QuorCommStatus s, juce::uint16 argument = 0)
    {
        if (statusCallback)
            statusCallback (s, argument);
    }

    std::vector<Write> getWrites() const
    {
        std::lock_guard<std::mutex> l (mutex);
        return writes;
    }

    size_t numWrites() const
    {
        std::lock_guard<std::mutex> l (mutex);
        return writes.size();
    }

    std::vector<juce::uint8> getResponses() const
    {
        std::lock_guard<std::mutex> l (mutex);
        return responses;
    }

    // Calls made on the link, in order: "reset", "write 3", "ack 3", ...
    juce::StringArray getCalls() const
    {
        std::lock_guard<std::mutex> l (mutex);
        return calls;
    }

    // Runs on the engine's send thread, after the write has been recorded.
    // Set it before the engine starts sending.
    std::function<void (const Write&)> onWrite;

    // What isOutputAvailable() answers. Turning it true tells the engine, as
    // a real link does when it can take a frame again.
    class OutputAvailableFlag
    {
    public:
        explicit OutputAvailableFlag (FakeQuorComm& l) : link (l) {}

        OutputAvailableFlag& operator= (bool available)
        {
            value = available;
            if (available && link.outputAvailableCallback)
                link.outputAvailableCallback();
            return *this;
        }

        operator bool() const { return value.load(); }

    private:
        FakeQuorComm& link;
        std::atomic<bool> value { true };
    };

    OutputAvailableFlag outputAvailable { *this };
    std::atomic<bool> openFlag { true };

private:
    void record (const juce::String& call)
    {
        std::lock_guard<std::mutex> l (mutex);
        calls.add (call);
    }

    mutable std::mutex mutex;
    std::vector<Write> writes;
    std::vector<juce::uint8> responses;
    juce::StringArray calls;
};
