#include "songs/SongEditBufferManager.h"

#include "content/EditBufferLookup.h"

juce::ValueTree SongEditBufferManager::getEditBufferVT (juce::ValueTree tree)
{
    // One lookup for both layers: the preset load finds the buffer the same way.
    return findEditBufferSong (tree);
}
