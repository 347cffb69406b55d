#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

// One opened MP4 file, decoded with FFmpeg. Audio comes out resampled to
// stereo float at the chosen rate; video frames are queued as decoded and
// converted to ARGB images only when they are shown.
//
// Only FFmpeg's MP4 demuxer and its "file" protocol are allowed, so a crafted
// file cannot make the library open other files or network addresses.
//
// Not thread-safe: one thread at a time (the clip's reader job) uses it.
class FFmpegMediaReader
{
public:
    enum class Streams
    {
        audioAndVideo,
        videoOnly
    };

    enum class ReadResult
    {
        decoded,
        endOfStream,
        error
    };

    // Receives resampled audio: two channels of numSamples floats.
    using AudioSink = std::function<void (const float* const* channels, int numSamples)>;

    FFmpegMediaReader (const juce::File& file, Streams streams);
    ~FFmpegMediaReader();

    bool isOpen() const noexcept;
    juce::String getErrorText() const;

    bool hasVideo() const noexcept;
    bool hasAudio() const noexcept;
    juce::Rectangle<int> getVideoSize() const noexcept;
    double getLengthInSeconds() const noexcept;
    double getFrameRate() const noexcept;

    // The rate audio is resampled to; 0 until set. Restarts the resampler.
    void setOutputSampleRate (double sampleRate);
    double getOutputSampleRate() const noexcept;

    // Seeks so that the next audio sample handed to the sink and the next
    // queued frame lie at or after `seconds` (a frame showing at `seconds`
    // is kept). Drops the queued frames.
    bool seek (double seconds);

    // Reads and decodes one packet: audio goes to the sink, video frames
    // join the queue. Drains the decoders at the end of the file.
    ReadResult readNextPacket (const AudioSink& sink);
    bool isAtEnd() const noexcept;

    int getNumQueuedFrames() const noexcept;
    // Time of the newest queued frame, or -1 without one.
    double getNewestQueuedFrameTime() const noexcept;

    // Takes the newest queued frame at or before `seconds`, drops the older
    // ones and converts it into `image` (made ARGB at the video size when it
    // is not). False when no queued frame is due yet.
    bool takeFrameAt (double seconds, juce::Image& image, double& frameTime);

    // Seeks, decodes the frame showing at `seconds` and converts it; the
    // still-frame path of a video-only reader. False when none decodes.
    bool decodeFrameAt (double seconds, juce::Image& image, double& frameTime);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (FFmpegMediaReader)
};
