#include "link/Crc16.h"

#include <array>

namespace
{
    // One entry per byte value: the reflected polynomial 0xA001 applied over
    // its eight bits, so a byte costs one look-up instead of eight steps.
    constexpr std::array<unsigned short, 256> makeTable() noexcept
    {
        std::array<unsigned short, 256> table {};

        for (unsigned int byte = 0; byte < 256; ++byte)
        {
            auto crc = (unsigned short) byte;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) != 0 ? (unsigned short) ((crc >> 1) ^ 0xA001u)
                                      : (unsigned short) (crc >> 1);

            table[byte] = crc;
        }

        return table;
    }

    constexpr auto table = makeTable();

    inline unsigned short step (unsigned short crc, juce::uint8 byte) noexcept
    {
        return (unsigned short) ((crc >> 8) ^ table[(crc ^ byte) & 0xFFu]);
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
