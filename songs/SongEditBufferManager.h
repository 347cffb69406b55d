#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The song edit buffer: the song tree under the run-time root that mirrors
// the song on the device.
class SongEditBufferManager
{
public:
    // The buffer's song: `tree` itself when it is a "SongEntry", else its
    // first "SongEntry" child; invalid when there is none. Changes nothing.
    static juce::ValueTree getEditBufferVT (juce::ValueTree tree);
};
