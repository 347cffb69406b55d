#include "device/PatchChecksum.h"

#include <array>

namespace
{
    constexpr juce::uint32 polynomial = 0xEDB88320u;

    constexpr std::array<juce::uint32, 256> makeTable()
    {
        std::array<juce::uint32, 256> table {};

        for (juce::uint32 byte = 0; byte < 256; ++byte)
        {
            juce::uint32 value = byte;
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ ((value & 1u) != 0 ? polynomial : 0u);
            table[byte] = value;
        }

        return table;
    }

    constexpr auto table = makeTable();
}

juce::uint32 PatchChecksum::calculate (const void* data, size_t numBytes)
{
    juce::uint32 crc = 0;
    auto* bytes = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < numBytes; ++i)
        crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xffu];

    return crc;
}

juce::uint32 PatchChecksum::ofTree (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return calculate (stream.getData(), stream.getDataSize());
}
