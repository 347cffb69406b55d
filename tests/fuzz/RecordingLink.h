#pragma once

#include "link/QuorComm.h"
#include "link/QuorCommPacket.h"

#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <vector>

// A link that only parses: it sends nothing and records every payload the
// parser delivers, checking at each delivery that the payload lies inside the
// parser's own buffer.
class RecordingLink : public QuorComm
{
public:
    struct Delivery
    {
        std::vector<juce::uint8> payload;
        juce::uint8 sequenceNumber = 0;
        int version = 0;
        size_t endOffset = 0;   // bytes fed by the end of the call it arrived in

        bool operator== (const Delivery& other) const
        {
            return payload == other.payload && sequenceNumber == other.sequenceNumber
                && version == other.version;
        }
    };

    RecordingLink()
    {
        payloadCallback = [this] (const juce::uint8* data, juce::uint16 length, juce::uint8 sequence)
        {
            FUZZ_CHECK (length > 0);
            FUZZ_CHECK (length <= maxPayloadSize);
            FUZZ_CHECK (data >= payload && data + length <= payload + maxPayloadSize);
            // The version of the frame is still known while it is delivered.
            FUZZ_CHECK (parseVersion == 1 || parseVersion == 2);

            deliveries.push_back ({ std::vector<juce::uint8> (data, data + length), sequence, parseVersion, fed });
        };
    }

    void open() override {}
    bool isOpen() override { return true; }
    void close() override {}
    bool isOutputAvailable() override { return false; }
    void setResponseReceived (juce::uint8) override {}
    void write (const juce::uint8*, juce::uint16, juce::uint8, bool, CommsSignatureVersion) override {}

    // Feeds bytes in one parse call and keeps count of them, so a delivery
    // knows by which byte it had arrived.
    void feed (const juce::uint8* bytes, size_t count)
    {
        while (count > 0)
        {
            const auto chunk = (juce::uint16) std::min<size_t> (count, 0xFFFF);
            fed += chunk;
            parse (bytes, chunk);
            bytes += chunk;
            count -= chunk;
        }
    }

    // The whole frame a delivery came from, rebuilt with the frame builder.
    static std::vector<juce::uint8> frameOf (const Delivery& delivery)
    {
        std::vector<juce::uint8> frame ((size_t) QuorCommPacket::frameSize ((int) delivery.payload.size()));
        QuorCommPacket packet;
        packet.buffer = frame.data();
        packet.size = (juce::uint16) frame.size();
        packet.version = delivery.version == 2 ? version2 : version1;
        packet.prepare (delivery.sequenceNumber, delivery.payload.data(), (juce::uint16) delivery.payload.size());
        return frame;
    }

    std::vector<Delivery> deliveries;
    size_t fed = 0;
};
