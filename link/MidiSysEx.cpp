#include "link/MidiSysEx.h"

juce::uint16 byte_encodeStream7BitTo8Bit (const juce::uint8* packed, juce::uint8* bytes, juce::uint16 count)
{
    juce::uint16 produced = 0;

    for (int start = 0; start < count; start += 8)
    {
        const int groupSize = juce::jmin (8, count - start);

        juce::uint8 s[8] = {};
        for (int i = 0; i < groupSize; ++i)
            s[i] = packed[start + i] & 0x7F;

        juce::uint8 b[7];
        for (int i = 0; i < 7; ++i)
            b[i] = (juce::uint8) ((s[i] >> i) | (s[i + 1] << (7 - i)));

        const int outCount = groupSize == 8 ? 7 : groupSize - 1;
        for (int i = 0; i < outCount; ++i)
            bytes[produced++] = b[i];
    }

    return produced;
}

juce::uint16 byte_encodeStream8BitTo7Bit (const juce::uint8* bytes, juce::uint8* packed, juce::uint16 count)
{
    juce::uint16 produced = 0;

    for (int start = 0; start < count; start += 7)
    {
        const int groupSize = juce::jmin (7, count - start);

        juce::uint8 b[8] = {};
        for (int i = 0; i < groupSize; ++i)
            b[i] = bytes[start + i];

        // 56 bits, lowest bit of b0 first, cut into eight 7-bit bytes.
        juce::uint8 s[8];
        s[0] = b[0] & 0x7F;
        for (int i = 1; i < 8; ++i)
            s[i] = (juce::uint8) (((b[i] << i) & 0x7F) | (b[i - 1] >> (8 - i)));

        const int outCount = groupSize == 7 ? 8 : groupSize + 1;
        for (int i = 0; i < outCount; ++i)
            packed[produced++] = s[i];
    }

    return produced;
}

namespace MidiSysEx
{
    int packedSize (int frameSize) noexcept
    {
        const int remainder = frameSize % 7;
        return 8 * (frameSize / 7) + (remainder != 0 ? remainder + 1 : 0);
    }

    juce::MidiMessage makeFrameMessage (const juce::uint8* frame, int frameSize, bool version2)
    {
        jassert (frameSize >= 0 && frameSize <= maxFrameSize);

        std::vector<juce::uint8> raw;
        raw.reserve ((size_t) packedSize (frameSize) + 3);
        raw.push_back (0xF0);

        if (version2)
            raw.push_back (version2Marker);

        const auto offset = raw.size();
        raw.resize (offset + (size_t) packedSize (frameSize));
        byte_encodeStream8BitTo7Bit (frame, raw.data() + offset, (juce::uint16) frameSize);
        raw.push_back (0xF7);

        return juce::MidiMessage (raw.data(), (int) raw.size());
    }

    juce::MidiMessage makeNibbleMessage (const juce::uint8* frame, int frameSize)
    {
        std::vector<juce::uint8> raw;
        raw.reserve ((size_t) frameSize * 2 + 2);
        raw.push_back (0xF0);

        for (int i = 0; i < frameSize; ++i)
        {
            raw.push_back ((juce::uint8) (frame[i] >> 4));
            raw.push_back ((juce::uint8) (frame[i] & 0x0F));
        }

        raw.push_back (0xF7);
        return juce::MidiMessage (raw.data(), (int) raw.size());
    }

    std::vector<juce::uint8> packedDataOf (const juce::MidiMessage& message)
    {
        const auto* raw = message.getRawData();
        const int size = message.getRawDataSize();

        if (size < 2 || raw[0] != 0xF0)
            return {};

        int first = 1;
        const int end = size - 1;   // the last byte, F7, is not data

        if (first < end && raw[first] == version2Marker)
            ++first;

        return std::vector<juce::uint8> (raw + first, raw + end);
    }

    std::vector<juce::uint8> unpack (const std::vector<juce::uint8>& packed)
    {
        jassert (packed.size() <= 0xFFFF);
        std::vector<juce::uint8> bytes (packed.size());
        const auto produced = byte_encodeStream7BitTo8Bit (packed.data(), bytes.data(), (juce::uint16) packed.size());
        bytes.resize (produced);
        return bytes;
    }
}
