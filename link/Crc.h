#pragma once

#include <juce_core/juce_core.h>

// A running CRC over bytes fed one at a time. Whoever restarts a calculation
// sets value back to its initial state.
template <typename T>
class Crc
{
public:
    virtual ~Crc() = default;

    // Takes one byte into value and returns the new value.
    virtual T update (juce::uint8 byte) = 0;

    T value {};
};
