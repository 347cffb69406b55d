#include "link/Crc16.h"

namespace
{
    inline unsigned short step (unsigned short crc, juce::uint8 byte) noexcept
    {
        crc = (unsigned short) (crc ^ byte);

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? (unsigned short) ((crc >> 1) ^ 0xA001u)
                                  : (unsigned short) (crc >> 1);

        return crc;
    }
}

unsigned short Crc16::update (juce::uint8 byte)
{
    value = step (value, byte);
    return value;
}

unsigned short Crc16::calculate (const juce::uint8* data, size_t count) noexcept
{
    unsigned short crc = 0;

    for (size_t i = 0; i < count; ++i)
        crc = step (crc, data[i]);

    return crc;
}
