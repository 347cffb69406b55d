#include "engine/SettingsCommandData.h"

#include <cmath>

juce::uint8 SettingsCommandData::devicePartNumber (int modeId) noexcept
{
    return (modeId >= 0 && modeId <= 3) ? (juce::uint8) (3 - modeId) : 0;
}

std::vector<juce::uint8> SettingsCommandData::nameField (const juce::String& name)
{
    std::vector<juce::uint8> field (nameFieldSize, 0);

    const auto* bytes = reinterpret_cast<const juce::uint8*> (name.toRawUTF8());
    auto length = name.getNumBytesAsUTF8();

    if (length > nameFieldSize)
    {
        // Back up over continuation bytes (10xxxxxx) to the start of the
        // character that does not fit.
        length = nameFieldSize;
        while (length > 0 && (bytes[length] & 0xC0) == 0x80)
            --length;
    }

    std::copy (bytes, bytes + length, field.begin());
    return field;
}

juce::uint8 SettingsCommandData::atoiLowByte (const juce::String& token) noexcept
{
    auto p = token.getCharPointer();

    // C's isspace in the "C" locale.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // Only the low byte is kept, so arithmetic modulo 2^32 gives it exactly,
    // however many digits follow, where atoi itself would overflow.
    juce::uint32 value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10u + (juce::uint32) (*p - '0');
        ++p;
    }

    if (negative)
        value = 0u - value;

    return (juce::uint8) (value & 0xFF);
}

std::vector<juce::uint8> SettingsCommandData::tuningBytes (const juce::String& tuning)
{
    std::vector<juce::uint8> bytes;
    if (tuning.isEmpty())
        return bytes;

    int start = 0;
    for (;;)
    {
        const int comma = tuning.indexOfChar (start, ',');
        const auto end = comma < 0 ? tuning.length() : comma;
        bytes.push_back (atoiLowByte (tuning.substring (start, end)));
        if (comma < 0)
            break;
        start = comma + 1;
    }

    return bytes;
}

std::vector<juce::uint8> SettingsCommandData::tempoBytes (float tempo) noexcept
{
    const float scaled = tempo * 100.0f;

    // Truncation toward zero; a tempo outside the 64-bit range (or not a
    // number at all) has no defined integer form and is sent as 0.
    juce::int64 whole = 0;
    if (std::isfinite (scaled) && std::abs (scaled) < 9.0e18f)
        whole = (juce::int64) scaled;

    const auto low = (juce::uint16) ((juce::uint64) whole & 0xFFFF);
    return { (juce::uint8) (low >> 8), (juce::uint8) (low & 0xFF) };
}

std::vector<juce::uint8> SettingsCommandData::checksumBytes (const std::vector<juce::uint32>& checksums)
{
    std::vector<juce::uint8> bytes;
    bytes.reserve (checksums.size() * 4);
    for (auto crc : checksums)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back ((juce::uint8) ((crc >> shift) & 0xFF));
    return bytes;
}
