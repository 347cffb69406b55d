#include "link/QuorCommPacket.h"

#include "link/Crc16.h"

void QuorCommPacket::prepare (juce::uint8 sequenceNumber, const juce::uint8* payload, juce::uint16 length)
{
    const bool v2 = (int) version == (int) version2;

    buffer[0] = v2 ? 0x82 : 0x2D;
    buffer[1] = v2 ? 0x01 : 0x3E;
    buffer[2] = sequenceNumber;
    buffer[3] = (juce::uint8) (length >> 8);
    buffer[4] = (juce::uint8) (length & 0xFF);

    if (length > 0)
        memcpy (buffer + 5, payload, length);

    const auto crc = Crc16::calculate (buffer, (size_t) length + 5);
    buffer[5 + length] = (juce::uint8) (crc >> 8);
    buffer[6 + length] = (juce::uint8) (crc & 0xFF);
}
