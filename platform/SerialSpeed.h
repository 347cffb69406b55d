#pragma once

#include <juce_core/juce_core.h>

// Any bit rate as a number on a Linux terminal (termios2 with BOTHER). Kept in
// its own translation unit: <asm/termbits.h> clashes with <termios.h>.
class SerialSpeed
{
public:
    // Sets input and output speed to baudRate, leaving every other attribute
    // as it is. False when the terminal refuses.
    static bool set (int descriptor, juce::uint32 baudRate);

    // Reads the speeds the terminal really runs at. False when unreadable.
    static bool get (int descriptor, juce::uint32& inputSpeed, juce::uint32& outputSpeed);

private:
    SerialSpeed() = delete;
};
