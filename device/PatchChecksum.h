#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The checksum recorded for a patch in the preset checksum list: a reflected
// CRC-32 (polynomial 0xEDB88320) starting from 0 with no final inversion,
// so "123456789" gives 0x2DFD2D88 rather than the zip CRC's 0xCBF43926. The
// device compares it with its own, so the variant must not change.
class PatchChecksum
{
public:
    static juce::uint32 calculate (const void* data, size_t numBytes);

    // Over the tree's binary form (juce::ValueTree::writeToStream): its type,
    // its properties and every child.
    static juce::uint32 ofTree (const juce::ValueTree& tree);

    PatchChecksum() = delete;
};
