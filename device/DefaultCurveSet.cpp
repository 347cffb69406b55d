#include "device/DefaultCurveSet.h"

juce::String DefaultCurveSet::toBase64()
{
    // The control points sit at 0.33 and 0.66 of full scale, as the device
    // expects, not at thirds.
    constexpr float fullScale = 32767.0f;
    constexpr float values[] = { 0.0f, 0.0f,
                                 10813.11f, 10813.11f,
                                 21626.22f, 21626.22f,
                                 fullScale, fullScale };
    constexpr int numCurves = 8;

    juce::MemoryOutputStream stream (numBytes);

    for (int curve = 0; curve < numCurves; ++curve)
        for (auto value : values)
            stream.writeFloat (value);

    return juce::Base64::toBase64 (stream.getData(), stream.getDataSize());
}
