#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Unpacks `count` 7-bit bytes into 8-bit bytes (8 packed bytes give 7). Bit 7 of
// every packed byte is ignored. `bytes` needs room for `count` bytes. Returns
// the number of bytes produced.
juce::uint16 byte_encodeStream7BitTo8Bit (const juce::uint8* packed, juce::uint8* bytes, juce::uint16 count);

// Packs `count` 8-bit bytes into 7-bit bytes (7 bytes give 8; a last group of r
// bytes gives r + 1). `packed` needs room for MidiSysEx::packedSize (count)
// bytes. Returns the number of packed bytes.
juce::uint16 byte_encodeStream8BitTo7Bit (const juce::uint8* bytes, juce::uint8* packed, juce::uint16 count);

// The System Exclusive forms a frame travels in.
namespace MidiSysEx
{
    // The device counts groups in 8 bits: 255 whole groups and a remainder.
    constexpr int maxFrameSize = 255 * 7 + 6;       // 1791
    constexpr int maxPackedSize = 255 * 8 + 7;      // 2047

    constexpr juce::uint8 version2Marker = 0x00;

    int packedSize (int frameSize) noexcept;

    // F0, the 0x00 marker for version 2, the packed frame, F7. The caller keeps
    // frameSize within maxFrameSize.
    juce::MidiMessage makeFrameMessage (const juce::uint8* frame, int frameSize, bool version2);

    // The legacy form: F0, each frame byte as its high and low nibble, F7.
    juce::MidiMessage makeNibbleMessage (const juce::uint8* frame, int frameSize);

    // The data bytes between F0 and the message's last byte, without a
    // leading version marker. Empty for a message that is not System Exclusive.
    std::vector<juce::uint8> packedDataOf (const juce::MidiMessage& message);

    std::vector<juce::uint8> unpack (const std::vector<juce::uint8>& packed);
}
