#pragma once

#include <juce_core/juce_core.h>

// The curve set a part holds until a preset or song brings its own: eight
// straight curves of four points, each x and y a little-endian float from 0
// to 32767 (256 bytes). It lives here, below the content records, because
// the device tree starts with it.
namespace DefaultCurveSet
{
    inline constexpr int numBytes = 256;

    // Base64 text of the set, built afresh on every call.
    juce::String toBase64();
}
