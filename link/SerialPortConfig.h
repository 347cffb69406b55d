#pragma once

#include <juce_core/juce_core.h>

// Settings of a serial port.
struct SerialPortConfig
{
    juce::uint32 baudRate = 0;
    int dataBits = 8;     // 5 to 8
    int parity = 0;       // 0 none, 1 odd, 2 even; 3 mark and 4 space are refused
    int stopBits = 0;     // 0 one, 1 one and a half (refused), 2 two
    int flowControl = 0;  // 0 none, 1 hardware (RTS/CTS), 2 software (XON/XOFF)
};
