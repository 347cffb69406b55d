#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <vector>

// The device's user-configuration record: the 26 user parameters packed
// little-endian, floats as IEEE single precision, and the block that carries
// it to the device with its CRC-16 in front.
class UserConfigRecord
{
public:
    static constexpr size_t recordSize = 84;
    static constexpr size_t blockSize = recordSize + 2;

    using Record = std::array<juce::uint8, recordSize>;

    // Reads the values from a "MivuUserParams" tree; a missing property is 0.
    // The two padding bytes at offset 38 are 0.
    static Record build (const juce::ValueTree& userParams);

    // [CRC-16/ARC high byte][low byte][the record].
    static std::vector<juce::uint8> buildBlock (const Record& record);

    UserConfigRecord() = delete;
};
