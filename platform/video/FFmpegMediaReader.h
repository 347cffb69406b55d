#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>

// One opened MP4 file, decoded with FFmpeg. Audio comes out resampled to
// stereo float at the chosen rate; video frames are queued as decoded and
// converted to ARGB images only when they are shown.
//
// Only FFmpeg's MP4 demuxer and its "file" protocol are allowed, so a crafted
// file cannot make the library open other files or network addresses.
//
// A file from outside can state anything: frames beyond the size limits are
// refused before anything is decoded or allocated for them, opening (the
// probe) and each read are bounded in time through FFmpeg's interrupt
// callback, and no exception leaves the reader: a failure becomes an error
// text and, once open, an error result.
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

    static constexpr int maxFrameWidth = 8192;
    static constexpr int maxFrameHeight = 8192;
    static constexpr juce::int64 maxFramePixels = 40 * 1000 * 1000;
    // Opening, with its probe of the streams, and each later read or seek.
    static constexpr int probeTimeLimitMs = 2000;
    static constexpr int readTimeLimitMs = 2000;

    // `abandon`, when given, ends the opening early once it is set (a player
    // that goes while its file is probed); it is not used after the constructor.
    FFmpegMediaReader (const juce::File& file, Streams streams, const std::atomic<bool>* abandon = nullptr);
    // The same over bytes in memory (copied), with the same limits.
    FFmpegMediaReader (const juce::MemoryBlock& data, Streams streams);
    ~FFmpegMediaReader();

    bool isOpen() const noexcept;
    // An error (a read, a frame over the limits, a failed allocation) ended
    // the reader after it opened; getErrorText says which.
    bool hasFailed() const noexcept;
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
    // join the queue. Drains the decoders at the end of the file. An error
    // (getErrorText says which) is final: the reader reads no more.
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
    // A frame over the size limits is never converted: false, with an error.
    bool decodeFrameAt (double seconds, juce::Image& image, double& frameTime);

private:
    bool takeFrame (double seconds, juce::Image& image, double& frameTime);
    bool decodeFrame (double seconds, juce::Image& image, double& frameTime);

    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (FFmpegMediaReader)
};
