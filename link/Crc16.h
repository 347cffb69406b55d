#pragma once

#include "link/Crc.h"

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
class Crc16 : public Crc<unsigned short>
{
public:
    ~Crc16() override = default;

    unsigned short update (juce::uint8 byte) override;

    // The CRC of a whole buffer, from 0.
    static unsigned short calculate (const juce::uint8* data, size_t count) noexcept;
};
