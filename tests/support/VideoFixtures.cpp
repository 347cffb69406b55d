#include "tests/support/VideoFixtures.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace mivutest
{
    bool runFfmpeg (const juce::StringArray& arguments, const juce::File& output)
    {
        juce::StringArray command { "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y" };
        command.addArray (arguments);
        command.add (output.getFullPathName());

        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            std::fprintf (stderr, "cannot start ffmpeg\n");
            return false;
        }

        const auto text = process.readAllProcessOutput();
        const bool finished = process.waitForProcessToFinish (120000);
        if (! finished || process.getExitCode() != 0 || ! output.existsAsFile())
        {
            std::fprintf (stderr, "ffmpeg failed: %s\n", text.toRawUTF8());
            return false;
        }

        return true;
    }

    juce::File makeRedToneVideo (const juce::File& folder, const juce::String& name, bool withSound, double seconds)
    {
        const auto file = folder.getChildFile (name);
        const auto length = juce::String (seconds, 3);
        juce::StringArray arguments { "-f", "lavfi", "-i", "color=c=red:s=320x180:r=25:d=" + length };

        if (withSound)
            arguments.addArray ({ "-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=" + length });

        arguments.addArray ({ "-c:v", "mpeg4", "-q:v", "2", "-pix_fmt", "yuv420p" });
        if (withSound)
            arguments.addArray ({ "-c:a", "aac", "-b:a", "128k" });
        arguments.addArray ({ "-f", "mp4" });

        return runFfmpeg (arguments, file) ? file : juce::File();
    }

    juce::File makeRedJpegVideo (const juce::File& folder, const juce::String& name, double seconds)
    {
        const auto file = folder.getChildFile (name);
        return runFfmpeg ({ "-f", "lavfi", "-i", "color=c=red:s=320x180:r=25:d=" + juce::String (seconds, 3),
                            "-c:v", "mjpeg", "-q:v", "5", "-f", "mp4" }, file)
                   ? file
                   : juce::File();
    }

    juce::File makeFastStartCopy (const juce::File& video, const juce::File& output)
    {
        return runFfmpeg ({ "-i", video.getFullPathName(), "-c", "copy", "-movflags", "+faststart", "-f", "mp4" }, output)
                   ? output
                   : juce::File();
    }

    namespace Mp4Damage
    {
        namespace
        {
            // Offset of the type field of the first box of this type, or -1.
            int findBox (const juce::MemoryBlock& mp4, const char* type)
            {
                const auto* bytes = static_cast<const char*> (mp4.getData());
                for (int i = 4; i + 4 <= (int) mp4.getSize(); ++i)
                    if (std::memcmp (bytes + i, type, 4) == 0)
                        return i;
                return -1;
            }

            void put16 (juce::MemoryBlock& block, int at, int value)
            {
                block[at] = (char) ((value >> 8) & 0xff);
                block[at + 1] = (char) (value & 0xff);
            }

            void put32 (juce::MemoryBlock& block, int at, juce::uint32 value)
            {
                for (int i = 0; i < 4; ++i)
                    block[at + i] = (char) ((value >> (24 - 8 * i)) & 0xff);
            }
        }

        juce::MemoryBlock withFrameSize (const juce::MemoryBlock& mp4, int width, int height, int fromFrame)
        {
            auto copy = mp4;
            // The first sample entry of the first sample description: the video's
            // in these clips. After "stsd": version and flags, count, entry size.
            const int description = findBox (copy, "stsd");
            const int entry = description < 0 ? -1 : description + 16;
            const int track = findBox (copy, "tkhd");
            if (entry < 0 || track < 0 || entry + 32 > (int) copy.getSize())
                return {};

            // The size each JPEG frame gives (start of frame: length 17, 8 bits).
            const juce::uint8 frameStart[] = { 0xff, 0xc0, 0x00, 0x11, 0x08 };
            for (int i = 0, frame = 0; i + 9 <= (int) copy.getSize(); ++i)
                if (std::memcmp (copy.begin() + i, frameStart, sizeof (frameStart)) == 0 && frame++ >= fromFrame)
                {
                    put16 (copy, i + 5, height);
                    put16 (copy, i + 7, width);
                }

            if (fromFrame > 0)
                return copy;

            // Sample entry: 6 reserved, data reference, 16 pre-defined, width, height.
            put16 (copy, entry + 28, width);
            put16 (copy, entry + 30, height);

            // Track header (version 0): its last 8 bytes are 16.16 width and height.
            const int trackEnd = track - 4 + (int) juce::ByteOrder::bigEndianInt (copy.begin() + track - 4);
            if (trackEnd > (int) copy.getSize() || trackEnd < 8)
                return {};
            put32 (copy, trackEnd - 8, (juce::uint32) width << 16);
            put32 (copy, trackEnd - 4, (juce::uint32) height << 16);
            return copy;
        }

        juce::MemoryBlock truncated (const juce::MemoryBlock& mp4, double fraction)
        {
            const auto size = (size_t) ((double) mp4.getSize() * juce::jlimit (0.0, 1.0, fraction));
            return size == 0 ? juce::MemoryBlock() : juce::MemoryBlock (mp4.getData(), size);
        }

        juce::MemoryBlock withBoxSize (const juce::MemoryBlock& mp4, const char* type, juce::uint32 size)
        {
            auto copy = mp4;
            const int at = findBox (copy, type);
            if (at < 0)
                return {};
            put32 (copy, at - 4, size);
            return copy;
        }

        juce::MemoryBlock withEntryCount (const juce::MemoryBlock& mp4, const char* type, juce::uint32 count)
        {
            auto copy = mp4;
            const int at = findBox (copy, type);
            // Type, version and flags; stsz has its sample size before the count.
            const int countAt = at + 8 + (std::strcmp (type, "stsz") == 0 ? 4 : 0);
            if (at < 0 || countAt + 4 > (int) copy.getSize())
                return {};
            put32 (copy, countAt, count);
            return copy;
        }

        juce::MemoryBlock withScrambledBox (const juce::MemoryBlock& mp4, const char* type)
        {
            auto copy = mp4;
            const int at = findBox (copy, type);
            if (at < 0)
                return {};
            const int end = juce::jmin ((int) copy.getSize(),
                                        at - 4 + (int) juce::ByteOrder::bigEndianInt (copy.begin() + at - 4));
            for (int i = at + 4, n = 0; i < end; ++i, ++n)
                copy[i] = (char) ((n * 151 + 89) & 0xff);
            return copy;
        }
    }

    double tonePower (const float* samples, int numSamples, double frequency, double sampleRate)
    {
        const double coefficient = 2.0 * std::cos (juce::MathConstants<double>::twoPi * frequency / sampleRate);
        double previous = 0.0, beforePrevious = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const double current = samples[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }

        const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        return numSamples > 0 ? power / ((double) numSamples * numSamples) : 0.0;
    }
}
