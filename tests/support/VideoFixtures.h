#pragma once

#include <juce_core/juce_core.h>

namespace mivutest
{
    // Runs Debian's ffmpeg with the arguments after "-y" and returns whether
    // it wrote `output`. Its error text goes to stderr when it fails.
    bool runFfmpeg (const juce::StringArray& arguments, const juce::File& output);

    // A red 320 x 180 MP4 with a 440 Hz tone, made with FFmpeg's own encoders.
    // Without sound, video only; `seconds` long.
    juce::File makeRedToneVideo (const juce::File& folder, const juce::String& name,
                                 bool withSound = true, double seconds = 2.0);

    // Goertzel power of `frequency` in the samples, relative to their length.
    double tonePower (const float* samples, int numSamples, double frequency, double sampleRate);
}
