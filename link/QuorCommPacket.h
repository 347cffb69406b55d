#pragma once

#include "link/CommsSignatureVersion.h"

#include <juce_core/juce_core.h>

// One frame being built: start bytes, sequence number, big-endian length,
// payload, CRC-16/ARC (high byte first) over everything before it.
class QuorCommPacket
{
public:
    static constexpr int overhead = 7;

    // Bytes of a frame carrying a payload of the given length.
    static constexpr int frameSize (int payloadLength) noexcept { return payloadLength + overhead; }

    // Writes the whole frame into buffer, which the caller has sized to
    // length + 7 bytes and whose version it has set. Any version other than 2
    // gives version 1 start bytes.
    void prepare (juce::uint8 sequenceNumber, const juce::uint8* payload, juce::uint16 length);

    juce::uint8* buffer = nullptr;
    juce::uint16 size = 0;
    CommsSignatureVersion version = version1;
};
