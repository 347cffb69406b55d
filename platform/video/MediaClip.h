#pragma once

#include "platform/video/FFmpegMediaReader.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class MediaEngine;

// A video file as an audio source with pictures. The engine's reader thread
// decodes ahead: audio into a FIFO sized in prepareToPlay, frames into the
// reader's queue. The audio callback only copies from the FIFO: it allocates
// nothing and takes no lock. The position is the audio position, in samples
// at the prepared rate, and the picture follows it.
//
// prepareToPlay, releaseResources and getNextAudioBlock follow the audio
// source contract: never two at once. setNextReadPosition may come from any
// thread.
class MediaClip : public juce::PositionableAudioSource,
                  private juce::TimeSliceClient
{
public:
    explicit MediaClip (MediaEngine& engine);
    ~MediaClip() override;

    // Installs the reader of all streams; the background decoding pauses while
    // it is swapped. A reader that did not open is refused (returns false) and
    // leaves the clip as it was.
    bool setReader (std::unique_ptr<FFmpegMediaReader> reader);

    // A video-only reader that decodes the picture at a new position without
    // waiting for the playback path (a seek while nothing plays).
    void setStillFrameReader (std::unique_ptr<FFmpegMediaReader> reader);

    bool hasReader() const;
    bool hasVideo() const;
    bool hasAudio() const;
    juce::Rectangle<int> getVideoSize() const;
    double getLengthInSeconds() const;
    double getSampleRate() const noexcept { return sampleRate.load(); }
    double getCurrentTimeInSeconds() const;

    // The picture for the position (invalid before the first frame) and the
    // time it was taken from. Message thread.
    juce::Image getCurrentFrame (double* frameTime = nullptr) const;

    struct Listener
    {
        virtual ~Listener() = default;
        // A new picture is due. Message thread.
        virtual void mediaClipFrameChanged (MediaClip& clip) = 0;
    };

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // juce::PositionableAudioSource
    void prepareToPlay (int samplesPerBlockExpected, double newSampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    // Rate used for positions before the first prepareToPlay.
    static constexpr double defaultSampleRate = 48000.0;

private:
    friend class MediaEngine;

    int useTimeSlice() override;
    int readerSlice();
    // Under the job lock: drops the readers after a failure, logged with why.
    void endClip (const juce::String& why);
    // Returns the number of packets read.
    int decodeAhead();
    void publishFrame (const juce::Image& image, double time);
    void requestSeek (double seconds);
    void notifyIfFrameChanged();
    void engineGone();

    MediaEngine* engine;

    // Held by the reader job for each slice and by whatever swaps what it
    // works on.
    mutable std::mutex jobLock;
    std::unique_ptr<FFmpegMediaReader> reader;
    std::unique_ptr<FFmpegMediaReader> stillReader;
    std::vector<float> staging[2];
    int stagingStart = 0, stagingEnd = 0;
    int writerSeekRequest = 0;
    int writerStillRequest = 0;
    juce::Image convertedFrame;

    // Audio FIFO: written by the reader job, read by the audio callback.
    juce::AudioBuffer<float> fifoBuffer;
    float* fifoChannels[2] = { nullptr, nullptr };
    juce::AbstractFifo fifo { 1 };

    // A seek empties the FIFO in a hand-shake: the writer asks and stops
    // writing; the audio callback drops what is left and answers.
    std::atomic<int> flushRequest { 0 };
    std::atomic<int> flushAnswer { 0 };
    std::atomic<juce::int64> flushStart { 0 };

    // Audio callback only.
    juce::int64 fifoHead = 0;

    std::atomic<juce::int64> readPosition { 0 };
    std::atomic<double> sampleRate { defaultSampleRate };
    std::atomic<int> seekRequest { 0 };
    std::atomic<double> seekTarget { 0.0 };
    std::atomic<int> stillRequest { 0 };
    std::atomic<double> stillTarget { 0.0 };
    std::atomic<bool> prepared { false };
    std::atomic<bool> videoPresent { false }, audioPresent { false };
    std::atomic<double> length { 0.0 };
    std::atomic<int> videoWidth { 0 }, videoHeight { 0 };

    mutable std::mutex frameLock;
    juce::Image currentFrame;
    double currentFrameTime = -1.0;
    int frameSerial = 0;
    int notifiedSerial = 0;

    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (MediaClip)
};
