#include "content/EditBufferLookup.h"

juce::ValueTree findEditBufferSong (juce::ValueTree tree)
{
    static const juce::Identifier songType { "SongEntry" };

    if (tree.hasType (songType))
        return tree;

    return tree.getChildWithName (songType);
}
