#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where the song edit buffer's song sits: `tree` itself when it is a
// "SongEntry", else its first "SongEntry" child (given the run-time root,
// the buffer's song); invalid when there is none. The content libraries
// find the buffer this way without depending on the song layer.
juce::ValueTree findEditBufferSong (juce::ValueTree tree);
