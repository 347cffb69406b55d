#include "link/QuorComm.h"

void QuorComm::resetParser()
{
    parseState = 0;
    parseVersion = 0;
    payloadIndex = 0;
    packetCrc = 0;
    packetSequenceNumber = 0;
    crc.value = 0;
}

void QuorComm::parse (const juce::uint8* bytes, juce::uint16 count)
{
    for (juce::uint16 i = 0; i < count; ++i)
    {
        const auto byte = bytes[i];

        switch (parseState)
        {
            case 0:
                if (byte == 0x82 || byte == 0x2D)
                {
                    parseVersion = byte == 0x82 ? 2 : 1;
                    crc.update (byte);
                    parseState = 1;
                }
                else
                {
                    ++unrecognisedStartByteCount;
                }
                break;

            case 1:
                if ((parseVersion == 2 && byte == 0x01) || (parseVersion == 1 && byte == 0x3E))
                {
                    crc.update (byte);
                    parseState = 2;
                }
                else
                {
                    ++wrongSecondStartByteCount;
                    resetParser();
                }
                break;

            case 2:
                packetSequenceNumber = byte;
                crc.update (byte);
                parseState = 3;
                break;

            case 3:
                packetLength = (juce::uint16) (byte * 256);
                crc.update (byte);
                parseState = 4;
                break;

            case 4:
                packetLength = (juce::uint16) (packetLength + byte);

                // A length the buffer cannot hold is dropped here, like a zero
                // length, so nothing is ever stored past the buffer.
                if (packetLength == 0 || packetLength > maxPayloadSize)
                {
                    ++zeroLengthCount;
                    resetParser();
                }
                else
                {
                    crc.update (byte);
                    parseState = 5;
                }
                break;

            case 5:
                payload[payloadIndex++] = byte;
                crc.update (byte);

                if (payloadIndex == packetLength)
                    parseState = 6;
                break;

            case 6:
                packetCrc = (juce::uint16) (byte * 256);
                parseState = 7;
                break;

            case 7:
                packetCrc = (juce::uint16) (packetCrc + byte);

                if (packetCrc == crc.value)
                {
                    ++goodFrameCount;

                    if (payloadCallback)
                        payloadCallback (payload, packetLength, packetSequenceNumber);
                }
                else
                {
                    ++crcMismatchCount;
                }

                resetParser();
                break;

            default:
                resetParser();
                break;
        }
    }
}
