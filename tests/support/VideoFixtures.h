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

    // A red 320 x 180 MP4 of JPEG frames, video only: its frame size stands in
    // the sample description and in every frame, so both can be changed.
    juce::File makeRedJpegVideo (const juce::File& folder, const juce::String& name, double seconds = 2.0);

    // The same clip with its index ("moov") first, as a server streams it.
    juce::File makeFastStartCopy (const juce::File& video, const juce::File& output);

    // Damaged copies of an MP4's bytes, for the readers' refusals. Each is
    // empty when the box it changes is not found.
    namespace Mp4Damage
    {
        // The stated frame size: the visual sample entry, the track header and,
        // in a clip of JPEG frames, every frame. With fromFrame above 0 only the
        // frames from that one on change: a size that changes mid-stream.
        juce::MemoryBlock withFrameSize (const juce::MemoryBlock& mp4, int width, int height, int fromFrame = 0);
        // The first `fraction` of the bytes.
        juce::MemoryBlock truncated (const juce::MemoryBlock& mp4, double fraction);
        // The size field of the first box of this type set to `size`.
        juce::MemoryBlock withBoxSize (const juce::MemoryBlock& mp4, const char* type, juce::uint32 size);
        // The entry count of the first full box of this type (stsz, stco,
        // stts...) set to `count`.
        juce::MemoryBlock withEntryCount (const juce::MemoryBlock& mp4, const char* type, juce::uint32 count);
        // The bytes of the first box of this type, after its header, overwritten with a pattern.
        juce::MemoryBlock withScrambledBox (const juce::MemoryBlock& mp4, const char* type);
    }

    // Goertzel power of `frequency` in the samples, relative to their length.
    double tonePower (const float* samples, int numSamples, double frequency, double sampleRate);
}
