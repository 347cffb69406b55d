#pragma once

// The device's metronome setting. The device may also report 2, which the
// application treats as on.
enum e_metronome_mode : int
{
    METRONOME_MODE_OFF = 0,
    METRONOME_MODE_ON = 1
};
