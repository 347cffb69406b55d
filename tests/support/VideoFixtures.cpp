#include "tests/support/VideoFixtures.h"

#include <cmath>
#include <cstdio>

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
