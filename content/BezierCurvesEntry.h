#pragma once

#include <juce_core/juce_core.h>

// The curve-set record of a preset or song part. The device state tree takes
// its initial curves from here.
class BezierCurvesEntry
{
public:
    // Base64 text of the default set: eight straight curves of four points,
    // each x and y a little-endian float from 0 to 32767 (256 bytes).
    static juce::String getDefaultBeziderCurvesString();
};
