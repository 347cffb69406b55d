// Reads arbitrary bytes as a downloaded tutorial video: the video reader over
// the bytes in memory, read to the end as the clip's job reads it, with a
// still frame decoded as after a seek.
//
// Properties:
// - nothing leaves the reader but results: no crash, no exception;
// - an opened reader states a frame size within the limits, and every frame
//   it converts is within them too;
// - an error is final: the reader reads no more after it.
//
// A crafted sample table can make a tiny file play for hours, as a long
// video does: reading stops after a bounded number of packets.

#include "platform/video/FFmpegMediaReader.h"

#include "tests/fuzz/FuzzSetup.h"

namespace
{
    constexpr int maxPackets = 5000;

    bool withinLimits (int width, int height)
    {
        return width <= FFmpegMediaReader::maxFrameWidth && height <= FFmpegMediaReader::maxFrameHeight
               && (juce::int64) width * height <= FFmpegMediaReader::maxFramePixels;
    }

    void checkFrame (const juce::Image& image)
    {
        if (image.isValid())
            FUZZ_CHECK (withinLimits (image.getWidth(), image.getHeight()));
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bytes = fuzzsetup::bytesOf (data, size);

    for (auto streams : { FFmpegMediaReader::Streams::audioAndVideo, FFmpegMediaReader::Streams::videoOnly })
    {
        FFmpegMediaReader reader (bytes, streams);
        if (! reader.isOpen())
        {
            FUZZ_CHECK (reader.getErrorText().isNotEmpty());
            continue;
        }

        const auto stated = reader.getVideoSize();
        FUZZ_CHECK (withinLimits (stated.getWidth(), stated.getHeight()));

        juce::Image frame;
        double frameTime = 0.0;

        if (streams == FFmpegMediaReader::Streams::videoOnly)
        {
            reader.decodeFrameAt (reader.getLengthInSeconds() / 2.0, frame, frameTime);
            checkFrame (frame);
            continue;
        }

        reader.setOutputSampleRate (48000.0);
        const FFmpegMediaReader::AudioSink sink = [] (const float* const* channels, int count)
        {
            FUZZ_CHECK (count > 0 && channels[0] != nullptr && channels[1] != nullptr);
        };

        for (int packet = 0; packet < maxPackets; ++packet)
        {
            const auto result = reader.readNextPacket (sink);
            if (reader.takeFrameAt (1.0e9, frame, frameTime))
                checkFrame (frame);
            if (result == FFmpegMediaReader::ReadResult::error)
                FUZZ_CHECK (reader.readNextPacket (sink) == FFmpegMediaReader::ReadResult::error);
            if (result != FFmpegMediaReader::ReadResult::decoded)
                break;
        }
    }

    return 0;
}
