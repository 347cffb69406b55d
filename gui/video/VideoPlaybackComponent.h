#pragma once

#include "foundation/RuntimeProperties.h"
#include "gui/video/VideoOverlay.h"
#include "gui/video/VideoRoundCornerInfo.h"
#include "platform/CheckedFetch.h"
#include "platform/video/MediaClip.h"
#include "platform/video/MediaEngine.h"
#include "platform/video/MediaPreview.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The video player of a tutorial tile. It shows the tutorial's preview image
// as a poster, downloads the video on the first play into a temporary file
// and plays it: the picture through the preview, the sound through a
// transport, a 50 ms gain ramp and the shared video audio output. The
// overlay carries its controls.
class VideoPlaybackComponent : public juce::Component,
                               public juce::URL::DownloadTaskListener,
                               public juce::Thread
{
public:
    VideoPlaybackComponent (juce::ValueTree runtimeRoot, const juce::String& imageUrl, const juce::String& videoUrl,
                            bool playWhenLoaded, juce::String name, const VideoRoundCornerInfo& cornerInfo);
    ~VideoPlaybackComponent() override;

    // Plays, pauses, or starts the video's download when it is not loaded.
    void setPlaying (bool shouldPlay);

    // The clip has a length greater than 0.
    bool isVideoLoaded() const;

    // Loaded, its transport running and not paused.
    bool isPlaying() const;

    // Called after every play or pause of a loaded video.
    std::function<void()> onPlayStateChanged;
    // Called when the preview image step has finished.
    std::function<void()> onPreviewLoaded;

    // juce::URL::DownloadTaskListener, on the download's thread.
    void finished (juce::URL::DownloadTask* task, bool success) override;
    void progress (juce::URL::DownloadTask* task, juce::int64 downloaded, juce::int64 total) override;

    // The preview image download ("ImageDLThread").
    void run() override;

    // The player's share of the shared audio output, on the audio thread.
    void getNextAudioBlock (juce::AudioBuffer<float>& output);

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::AudioTransportSource& getTransport() noexcept { return transport; }
    double getTransportSampleRate() const noexcept { return transportSampleRate.load(); }
    bool hasPreviewImage() const;
    juce::Image getPreviewImage() const;
    VideoOverlay& getOverlay() noexcept { return overlay; }
    MediaPreview& getPreview() noexcept { return preview; }
    std::shared_ptr<MediaClip> getClip() const { return clip; }
    juce::File getTemporaryFile() const { return temporaryFile.getFile(); }
    const juce::String& getOwnerName() const noexcept { return name; }

    // Limits on what comes from outside; a poster or video over them is
    // refused with a log line, and the tile stays idle.
    static constexpr juce::int64 maxPosterBytes = 8 * 1024 * 1024;
    static constexpr int maxPosterWidth = 4096;
    static constexpr int maxPosterHeight = 4096;
    static constexpr juce::int64 maxVideoBytes = 512 * 1024 * 1024;

    // The size the framework's decoder would make of these bytes, read
    // before decoding the way that decoder reads them: the one JUCE picks
    // for them, and for a GIF the first image descriptor it reaches, not the
    // screen size. Empty when it would make no image or the size cannot be
    // read that way; such bytes are refused, never decoded.
    static juce::Rectangle<int> statedImageSize (const juce::MemoryBlock& data);

    // The decoder of the framework's that would read these bytes. A poster
    // for the GIF reader is refused even within the limits: that reader is
    // not safe on hostile image data.
    enum class Decoder { none, png, jpeg, gif };
    static Decoder decoderFor (const juce::MemoryBlock& data);

private:
    // What a queued stop job reaches its player through: the destructor
    // cuts the link, waiting for a job that is running.
    struct StopLink
    {
        std::mutex lock;
        VideoPlaybackComponent* player = nullptr;
    };

    void showPoster();
    // The readers of a downloaded file, opened (probed) on the download's
    // thread so that the window never waits for a probe.
    struct OpenedVideo
    {
        std::unique_ptr<FFmpegMediaReader> reader, stillReader;
    };

    void completeDownload (juce::URL::DownloadTask* task, std::shared_ptr<OpenedVideo> opened);
    std::shared_ptr<OpenedVideo> openDownloadedFile();
    void showControls (bool playButton, bool slider, bool waitingAnimation);
    void setGainTarget (float target);
    void queueStopJob();
    void stopIfStillPaused();

    bool downloading = false;
    bool playWhenLoaded = true;
    RuntimeProperties runtimeProperties;
    mutable juce::CriticalSection imageLock;
    juce::TemporaryFile temporaryFile { ".mp4" };
    std::unique_ptr<juce::URL::DownloadTask> downloadTask;
    VideoOverlay overlay;
    MediaEngine videoEngine;
    std::shared_ptr<MediaClip> clip;
    juce::AudioTransportSource transport;
    juce::LinearSmoothedValue<float> gain { 1.0f };
    MediaPreview preview;
    juce::AudioBuffer<float> temporaryBuffer { 2, 0 };
    juce::URL imageAddress, videoAddress;
    juce::Image previewImage;
    juce::String name;
    juce::CriticalSection teardownLock;
    std::atomic<bool> paused { false };
    VideoRoundCornerInfo cornerInfo;

    // The gain's target crosses from the message thread to the audio thread.
    std::atomic<float> gainTarget { 1.0f };
    std::atomic<double> transportSampleRate { 0.0 };
    std::atomic<bool> stopJobQueued { false };
    std::shared_ptr<StopLink> stopLink = std::make_shared<StopLink>();

    // Ends the poster's fetch when the player goes.
    CheckedFetch::Canceller posterCanceller;
    // Set first by the destructor: a probe that runs gives up.
    std::atomic<bool> tearingDown { false };
    // Made on the message thread, copied by the other threads: JUCE makes a
    // component's weak reference lazily, without a lock.
    juce::Component::SafePointer<VideoPlaybackComponent> safeThis;

    JUCE_DECLARE_NON_COPYABLE (VideoPlaybackComponent)
};
