#pragma once

// The link the application talks to the device through. Stored in the
// settings as "SerialCommType", "MidiCommType" or "NoneCommType".
enum CommType : int
{
    serialCommType = 0,
    midiCommType   = 1,
    noneCommType   = 2
};
