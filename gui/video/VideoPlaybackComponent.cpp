#include "gui/video/VideoPlaybackComponent.h"

#include "foundation/DebugLog.h"
#include "gui/video/VideoAudioManagerComponent.h"

namespace
{
    constexpr double rampSeconds = 0.05;
    constexpr int posterChunkBytes = 16;
    constexpr int posterRedirects = 5;
    constexpr int imageThreadStopMs = 2000;

    // Made by the first player.
    VideoAudioManagerComponent* sharedOutput()
    {
        return VideoAudioManagerComponent::singletonHolder.get();
    }

    // Without making it: the audio thread, and players that outlive it at exit.
    VideoAudioManagerComponent* existingSharedOutput()
    {
        return VideoAudioManagerComponent::singletonHolder.instance.load();
    }
}

bool VideoPlaybackComponent::isFetchableAddress (const juce::String& address)
{
    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    return address.contains ("://") && (scheme == "http" || scheme == "https");
}

VideoPlaybackComponent::VideoPlaybackComponent (juce::ValueTree runtimeRoot, const juce::String& imageUrl,
                                                const juce::String& videoUrl, bool playWhenLoadedToUse,
                                                juce::String nameToUse, const VideoRoundCornerInfo& cornerInfoToUse)
    : juce::Thread ("ImageDLThread"),
      playWhenLoaded (playWhenLoadedToUse),
      overlay (*this, cornerInfoToUse),
      imageAddress (imageUrl),
      videoAddress (videoUrl),
      name (std::move (nameToUse)),
      cornerInfo (cornerInfoToUse)
{
    transport.setGain (1.0f);

    setName ("VideoPlaybackComponent");
    runtimeProperties.wrap (runtimeRoot);
    runtimeProperties.onMinimiseButtonPressed = [this] { resized(); };
    runtimeProperties.onWindowMoved = [this] { resized(); };
    runtimeProperties.startListening();

    addChildComponent (preview);
    overlay.setVisible (true);
    addAndMakeVisible (overlay);
    overlay.setAlwaysOnTop (true);

    startThread();

    clip = std::make_shared<MediaClip> (videoEngine);
    videoEngine.manageLifeTime (clip);
    preview.setClip (clip);
    transport.setSource (clip.get(), 0, nullptr, 0.0);
    setInterceptsMouseClicks (false, true);

    stopLink->player = this;

    if (auto* output = sharedOutput())
    {
        output->registerPlayer (this,
            [this] (int samplesPerBlock, double sampleRate)
            {
                clip->prepareToPlay (samplesPerBlock, sampleRate);
                transport.prepareToPlay (samplesPerBlock, sampleRate);
                transportSampleRate = sampleRate;
                gain.setCurrentAndTargetValue (gainTarget.load());
                gain.reset (sampleRate, rampSeconds);
                if (temporaryBuffer.getNumChannels() != 2 || temporaryBuffer.getNumSamples() != samplesPerBlock)
                    temporaryBuffer.setSize (2, std::max (0, samplesPerBlock));
            },
            [this] (juce::AudioBuffer<float>& output) { getNextAudioBlock (output); },
            [this]
            {
                transport.releaseResources();
                clip->releaseResources();
            });
    }
}

VideoPlaybackComponent::~VideoPlaybackComponent()
{
    // A stop job that is running finishes first; none starts afterwards.
    {
        const std::lock_guard<std::mutex> lock (stopLink->lock);
        stopLink->player = nullptr;
    }

    const juce::ScopedLock teardown (teardownLock);

    if (auto* output = existingSharedOutput())
        output->removePlayer (this);

    temporaryFile.deleteTemporaryFile();

    signalThreadShouldExit();
    {
        const std::lock_guard<std::mutex> lock (posterStreamLock);
        if (posterStream != nullptr)
            posterStream->cancel();
    }
    stopThread (imageThreadStopMs);

    // The download's thread reports into the overlay: it goes first.
    downloadTask.reset();
    transport.setSource (nullptr);
    preview.setClip (nullptr);
}

bool VideoPlaybackComponent::isVideoLoaded() const
{
    return clip != nullptr && clip->getTotalLength() > 0;
}

bool VideoPlaybackComponent::isPlaying() const
{
    return isVideoLoaded() && transport.isPlaying() && ! paused.load();
}

bool VideoPlaybackComponent::hasPreviewImage() const
{
    const juce::ScopedLock sl (imageLock);
    return previewImage.isValid() && previewImage.getWidth() > 0;
}

juce::Image VideoPlaybackComponent::getPreviewImage() const
{
    const juce::ScopedLock sl (imageLock);
    return previewImage;
}

void VideoPlaybackComponent::showControls (bool playButton, bool slider, bool waitingAnimation)
{
    overlay.getPlayButton().setVisible (playButton);
    overlay.getPositionSlider().setVisible (slider);
    overlay.getWaitingAnimation().setVisible (waitingAnimation);
    overlay.repaint();
}

void VideoPlaybackComponent::setGainTarget (float target)
{
    // The audio thread moves the ramp to it at its next block.
    gainTarget = target;
}

void VideoPlaybackComponent::setPlaying (bool shouldPlay)
{
    if (isVideoLoaded())
    {
        paused = ! shouldPlay;

        if (shouldPlay)
        {
            setGainTarget (1.0f);
            if (! transport.isPlaying())
            {
                // A video that has played to its end starts again.
                if (transport.getNextReadPosition() >= transport.getTotalLength())
                    transport.setPosition (0.0);
                transport.start();
            }
        }
        else
        {
            // The render stops the transport once the ramp has reached 0.
            setGainTarget (0.0f);
        }

        if (onPlayStateChanged)
            onPlayStateChanged();

        overlay.getPositionSlider().setVisible (shouldPlay);
        overlay.getPlayButton().setVisible (! shouldPlay);
        return;
    }

    if (downloading)
        return;

    showControls (false, false, true);
    downloading = true;

    temporaryFile.getFile().deleteFile();

    if (! isFetchableAddress (videoAddress.toString (true)))
    {
        DebugLog ("VideoPlaybackComponent", "not fetching the video from " + videoAddress.toString (true)
                  + ": only http and https addresses are fetched");
        downloadTask.reset();
        return;
    }

    downloadTask = videoAddress.downloadToFile (temporaryFile.getFile(),
                                                juce::URL::DownloadTaskOptions().withListener (this));
}

void VideoPlaybackComponent::progress (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64 total)
{
    if (total > 0)
        overlay.getWaitingAnimation().progress = juce::jlimit (0.0f, 1.0f, (float) ((double) downloaded / (double) total));
}

void VideoPlaybackComponent::finished (juce::URL::DownloadTask* task, bool success)
{
    if (task == nullptr)
        return;

    // A complete error page is a success to the download task.
    const bool counted = success && task->statusCode() == 200;
    if (! counted)
        DebugLog ("VideoPlaybackComponent", "video download from " + videoAddress.toString (true)
                  + " failed (HTTP status " + juce::String (task->statusCode()) + ")");

    juce::Component::SafePointer<VideoPlaybackComponent> safeThis (this);
    juce::MessageManager::callAsync ([safeThis, task, counted]
    {
        if (safeThis != nullptr)
            safeThis->completeDownload (task, counted);
    });
}

void VideoPlaybackComponent::completeDownload (juce::URL::DownloadTask* task, bool counted)
{
    {
        const juce::ScopedLock sl (imageLock);

        if (task == downloadTask.get())
        {
            downloading = false;
            if (counted)
                openDownloadedFile();

            const bool loaded = isVideoLoaded();
            preview.setVisible (loaded);
            if (loaded)
                overlay.getPositionSlider().setRange (0.0, clip->getLengthInSeconds());

            showControls (true, loaded, false);

            // A file that does not open leaves the player idle; a click tries
            // again instead of downloading in a loop.
            if (loaded)
                setPlaying (playWhenLoaded);
        }
    }

    resized();
    repaint();
}

void VideoPlaybackComponent::openDownloadedFile()
{
    const auto file = temporaryFile.getFile();
    auto reader = std::make_unique<FFmpegMediaReader> (file, FFmpegMediaReader::Streams::audioAndVideo);

    if (! reader->isOpen())
    {
        DebugLog ("VideoPlaybackComponent", "cannot open the downloaded video: " + reader->getErrorText());
        return;
    }

    if (reader->hasVideo())
        clip->setStillFrameReader (std::make_unique<FFmpegMediaReader> (file, FFmpegMediaReader::Streams::videoOnly));

    clip->setReader (std::move (reader));
}

void VideoPlaybackComponent::run()
{
    const auto address = imageAddress.toString (true);
    if (! isFetchableAddress (address))
    {
        DebugLog ("VideoPlaybackComponent", "not fetching the preview image from " + address
                  + ": only http and https addresses are fetched");
        return;
    }

    juce::WebInputStream stream (imageAddress, false);
    stream.withNumRedirectsToFollow (posterRedirects);
    {
        const std::lock_guard<std::mutex> lock (posterStreamLock);
        if (threadShouldExit())
            return;
        posterStream = &stream;
    }

    const bool connected = stream.connect (nullptr);
    juce::MemoryBlock data;

    if (connected)
    {
        const auto total = stream.getTotalLength();
        char chunk[posterChunkBytes];

        while (! threadShouldExit() && ! stream.isExhausted())
        {
            const int read = stream.read (chunk, posterChunkBytes);
            if (read <= 0)
                break;

            data.append (chunk, (size_t) read);
            if (total > 0)
                overlay.getWaitingAnimation().progress = (float) ((double) data.getSize() / (double) total);
        }
    }

    {
        const std::lock_guard<std::mutex> lock (posterStreamLock);
        posterStream = nullptr;
    }

    if (! connected || threadShouldExit())
        return;

    {
        const juce::ScopedLock sl (imageLock);
        // Not through juce::ImageCache: it keys memory images by their address,
        // and a later poster read into a reused block would get an earlier one.
        previewImage = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    }

    juce::Component::SafePointer<VideoPlaybackComponent> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr)
            safeThis->showPoster();
    });
}

void VideoPlaybackComponent::showPoster()
{
    // A download started meanwhile keeps its waiting animation.
    if (! downloading)
        showControls (true, isVideoLoaded(), false);

    if (onPreviewLoaded)
        onPreviewLoaded();

    resized();
    repaint();
}

void VideoPlaybackComponent::getNextAudioBlock (juce::AudioBuffer<float>& output)
{
    // Being destroyed: skip without waiting.
    if (! teardownLock.tryEnter())
        return;
    teardownLock.exit();

    // While a stop job waits, the transport is still run: it answers the
    // stop with its next block instead of after its whole second of waiting.
    if (! transport.isPlaying() && ! stopJobQueued.load())
        return;

    // A block longer than prepared renders what the buffer holds.
    const int samples = std::min (output.getNumSamples(), temporaryBuffer.getNumSamples());
    if (samples <= 0)
        return;

    const float target = gainTarget.load();
    if (target != gain.getTargetValue())
        gain.setTargetValue (target);

    temporaryBuffer.clear();
    transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&temporaryBuffer, 0, samples));

    if (gain.isSmoothing())
    {
        for (int i = 0; i < samples; ++i)
        {
            const float value = gain.getNextValue();
            for (int channel = 0; channel < temporaryBuffer.getNumChannels(); ++channel)
                temporaryBuffer.setSample (channel, i, temporaryBuffer.getSample (channel, i) * value);
        }
    }
    else
    {
        temporaryBuffer.applyGain (0, samples, gain.getTargetValue());
    }

    for (int channel = 0; channel < std::min (output.getNumChannels(), temporaryBuffer.getNumChannels()); ++channel)
        output.addFrom (channel, 0, temporaryBuffer, channel, 0, samples);

    if (gain.getCurrentValue() == 0.0f && transport.isPlaying())
        queueStopJob();
}

void VideoPlaybackComponent::queueStopJob()
{
    if (stopJobQueued.exchange (true))
        return;

    if (auto* output = existingSharedOutput())
        output->addJob ([link = std::weak_ptr<StopLink> (stopLink)]
        {
            if (auto strong = link.lock())
            {
                const std::lock_guard<std::mutex> lock (strong->lock);
                if (strong->player != nullptr)
                    strong->player->stopIfStillPaused();
            }
        });
}

void VideoPlaybackComponent::stopIfStillPaused()
{
    // A play pressed since the fade-out keeps the transport running.
    if (transport.isPlaying() && paused.load())
        transport.stop();

    stopJobQueued = false;
}

void VideoPlaybackComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    preview.setBounds (0, 0, w, h);

    double ratio = 0.0;
    if (isVideoLoaded())
    {
        const auto size = clip->getVideoSize();
        ratio = size.getHeight() > 0 ? (double) size.getWidth() / size.getHeight() : 1.33;
    }
    else
    {
        const juce::ScopedLock sl (imageLock);
        if (previewImage.getWidth() >= 3)
            ratio = (double) previewImage.getWidth() / previewImage.getHeight();
    }

    if (ratio > 0.0)
    {
        const double c = ratio * h;
        const int videoWidth = (int) std::min (c, (double) w);
        const int videoHeight = c <= w ? h : (int) (h / c * w);
        overlay.setBounds (0, 0, videoWidth, videoHeight);
        preview.setBounds (0, 0, videoWidth, videoHeight);
    }
    else
    {
        overlay.setBounds (0, 0, w, h);
    }

    overlay.toFront (false);
}

void VideoPlaybackComponent::paint (juce::Graphics& g)
{
    const auto area = overlay.getBounds();
    const auto image = getPreviewImage();

    if (image.getWidth() > 0 && ! isVideoLoaded() && ! area.isEmpty())
    {
        // Cover the overlay's area, cropping what is left over.
        const float scale = std::max ((float) area.getWidth() / (float) image.getWidth(),
                                      (float) area.getHeight() / (float) image.getHeight());
        const auto drawn = juce::Rectangle<float> ((float) image.getWidth() * scale, (float) image.getHeight() * scale)
                               .withCentre (area.toFloat().getCentre());
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.drawImage (image, drawn);
    }

    if (const auto background = cornerInfo.getBackgroundGradient (*this))
    {
        const float t = 0.05f * (float) getHeight();
        g.setGradientFill (*background);
        const auto frame = area.toFloat().expanded (t / 2.0f);
        g.drawRect (frame.withSize (std::max (0.0f, frame.getWidth()), std::max (0.0f, frame.getHeight())), t);
    }
}
