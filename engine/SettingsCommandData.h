#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The data bytes of the device's setting commands, built from tree values.
class SettingsCommandData
{
public:
    static constexpr size_t nameFieldSize = 63;

    // The device numbers its parts Lead 0 .. Drums 3; every other mode is 0.
    static juce::uint8 devicePartNumber (int modeId) noexcept;

    // The name's UTF-8 bytes in a zero-filled 63-byte field. A longer name is
    // cut after its last whole character that fits, so the device never gets
    // half a character.
    static std::vector<juce::uint8> nameField (const juce::String& name);

    // One byte per ","-separated token, each read as C's atoi reads it and
    // kept to its low 8 bits; an empty text gives no byte.
    static std::vector<juce::uint8> tuningBytes (const juce::String& tuning);

    // The low 8 bits of the number atoi would read from the token.
    static juce::uint8 atoiLowByte (const juce::String& token) noexcept;

    // Tempo × 100 in single precision, truncated, low 16 bits high byte first.
    static std::vector<juce::uint8> tempoBytes (float tempo) noexcept;

    // Each checksum as 4 bytes, least significant first, in list order.
    static std::vector<juce::uint8> checksumBytes (const std::vector<juce::uint32>& checksums);

    SettingsCommandData() = delete;
};
