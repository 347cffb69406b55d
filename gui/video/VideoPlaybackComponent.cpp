#include "gui/video/VideoPlaybackComponent.h"

#include "foundation/DebugLog.h"
#include "foundation/PictureDecoder.h"
#include "gui/video/VideoAudioManagerComponent.h"

#include <cstring>

namespace
{
    constexpr double rampSeconds = 0.05;
    constexpr int posterChunkBytes = 16;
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

namespace
{
    // Reads like the framework's memory stream: short at the end, never past it.
    struct ByteReader
    {
        const juce::uint8* bytes;
        size_t size;
        size_t at = 0;

        size_t read (juce::uint8* into, size_t count)
        {
            const auto got = juce::jmin (count, size - at);
            if (into != nullptr && got > 0)
                std::memcpy (into, bytes + at, got);
            at += got;
            return got;
        }

        bool skip (size_t count) { return read (nullptr, count) == count; }
    };

    // The first image descriptor JUCE's GIF reader reaches, walked as it
    // walks: its size is what the reader allocates (the screen size in the
    // header is not). Empty when the reader would make no image.
    juce::Rectangle<int> gifImageSize (ByteReader in)
    {
        juce::uint8 header[10];
        if (in.read (header, 10) != 10 || (std::memcmp (header, "GIF87a", 6) != 0 && std::memcmp (header, "GIF89a", 6) != 0)
            || (header[6] | (header[7] << 8)) == 0 || (header[8] | (header[9] << 8)) == 0)
            return {};

        juce::uint8 screen[3];
        if (in.read (screen, 3) != 3)
            return {};
        if ((screen[0] & 0x80) != 0)
            in.skip (3 * (size_t) (2 << (screen[0] & 7)));

        // One sub-block: its length, or -1 when it is cut short.
        auto dataBlock = [&in]() -> int
        {
            juce::uint8 length = 0;
            if (in.read (&length, 1) != 1)
                return -1;
            return length == 0 || in.skip (length) ? (int) length : -1;
        };

        for (;;)
        {
            juce::uint8 introducer = 0;
            if (in.read (&introducer, 1) != 1 || introducer == ';')
                return {};

            if (introducer == '!')
            {
                juce::uint8 type = 0;
                if (in.read (&type, 1) != 1)
                    return {};
                // The reader's own turns: a cut graphic-control block goes on
                // with the next byte, and its first block is read before the
                // ones up to the terminator.
                if (type == 0xf9 && dataBlock() < 0)
                    continue;
                int length;
                do
                    length = dataBlock();
                while (length > 0);
                if (length < 0)
                    return {};
                continue;
            }

            // Anything else is skipped a byte at a time, as the reader does.
            if (introducer != ',')
                continue;

            juce::uint8 descriptor[9];
            if (in.read (descriptor, 9) != 9)
                return {};
            return { descriptor[4] | (descriptor[5] << 8), descriptor[6] | (descriptor[7] << 8) };
        }
    }

    // The first frame header, as libjpeg meets it before the scan; any
    // marker libjpeg would not take there, or that is cut, gives none.
    juce::Rectangle<int> jpegImageSize (const juce::uint8* bytes, size_t size)
    {
        auto big16 = [bytes] (size_t at) { return (int) ((bytes[at] << 8) | bytes[at + 1]); };

        for (size_t at = 2; at + 2 <= size;)
        {
            if (bytes[at] != 0xff)
                return {};
            const auto marker = bytes[at + 1];
            if (marker == 0xff) { ++at; continue; }
            if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) { at += 2; continue; }

            const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            const bool skipped = marker == 0xc4 || marker == 0xcc || (marker >= 0xdb && marker <= 0xdf)
                              || (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe;
            if (! frame && ! skipped)
                return {};
            if (at + 4 > size)
                return {};

            const auto length = (size_t) big16 (at + 2);
            if (frame)
                return at + 9 <= size ? juce::Rectangle<int> (big16 (at + 7), big16 (at + 5)) : juce::Rectangle<int>();
            if (length < 2)
                return {};
            at += 2 + length;
        }
        return {};
    }
}

VideoPlaybackComponent::Decoder VideoPlaybackComponent::decoderFor (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();

    // The one JUCE's ImageFileFormat::loadFrom picks, in its order and by
    // its tests; it takes nothing of 4 bytes or fewer.
    if (size <= 4)
        return Decoder::none;
    if (std::memcmp (bytes + 1, "PNG", 3) == 0)
        return Decoder::png;
    if (size >= 24 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return Decoder::jpeg;
    if (std::memcmp (bytes, "GIF", 3) == 0)
        return Decoder::gif;
    return Decoder::none;
}

juce::Rectangle<int> VideoPlaybackComponent::statedImageSize (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();

    switch (decoderFor (data))
    {
        case Decoder::png:
        {
            // libpng wants the whole signature, then the header chunk first.
            const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
            if (size < 24 || std::memcmp (bytes, signature, sizeof (signature)) != 0
                || juce::ByteOrder::bigEndianInt (bytes + 8) != 13 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
                return {};
            const auto width = (juce::int64) juce::ByteOrder::bigEndianInt (bytes + 16);
            const auto height = (juce::int64) juce::ByteOrder::bigEndianInt (bytes + 20);
            if (width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff)
                return { (int) width, (int) height };
            return {};
        }
        case Decoder::jpeg: return jpegImageSize (bytes, size);
        case Decoder::gif:  return gifImageSize ({ bytes, size });
        case Decoder::none: break;
    }
    return {};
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
    safeThis = this;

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
    tearingDown = true;

    if (auto* output = existingSharedOutput())
        output->removePlayer (this);

    signalThreadShouldExit();
    posterCanceller.cancel();
    stopThread (imageThreadStopMs);

    // The download's thread reports into the overlay: it goes first. Its
    // task removes a file it did not finish.
    downloadTask.reset();
    temporaryFile.deleteTemporaryFile();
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

    // A refused address or a failed download ends in finished(), which
    // leaves the player idle.
    CheckedFetch::Request request;
    request.what = "tutorial video";
    request.address = videoAddress.toString (true);
    request.logSource = "VideoPlaybackComponent";
    request.transferTimeoutMs = CheckedFetch::largeTransferTimeoutMs;
    downloadTask = CheckedFetch::downloadToFile (request, temporaryFile.getFile(), maxVideoBytes, this);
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

    // The probe runs here, on the download's thread, bounded in time and
    // abandoned when the player goes. The fetch has logged a failure.
    std::shared_ptr<OpenedVideo> opened;
    if (success && task->statusCode() == 200)
        opened = openDownloadedFile();

    juce::MessageManager::callAsync ([self = safeThis, task, opened]
    {
        if (self != nullptr)
            self->completeDownload (task, opened);
    });
}

void VideoPlaybackComponent::completeDownload (juce::URL::DownloadTask* task, std::shared_ptr<OpenedVideo> opened)
{
    {
        const juce::ScopedLock sl (imageLock);

        if (task == downloadTask.get())
        {
            downloading = false;
            if (opened != nullptr && opened->reader != nullptr)
            {
                if (opened->stillReader != nullptr)
                    clip->setStillFrameReader (std::move (opened->stillReader));
                clip->setReader (std::move (opened->reader));
            }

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

std::shared_ptr<VideoPlaybackComponent::OpenedVideo> VideoPlaybackComponent::openDownloadedFile()
{
    const auto file = temporaryFile.getFile();
    auto opened = std::make_shared<OpenedVideo>();
    auto reader = std::make_unique<FFmpegMediaReader> (file, FFmpegMediaReader::Streams::audioAndVideo, &tearingDown);

    if (! reader->isOpen())
    {
        DebugLog ("VideoPlaybackComponent", "the video from " + videoAddress.toString (true)
                                                + " is not played: " + reader->getErrorText());
        return opened;
    }

    if (reader->hasVideo())
    {
        auto still = std::make_unique<FFmpegMediaReader> (file, FFmpegMediaReader::Streams::videoOnly, &tearingDown);
        if (still->isOpen())
            opened->stillReader = std::move (still);
    }

    opened->reader = std::move (reader);
    return opened;
}

void VideoPlaybackComponent::run()
{
    CheckedFetch::Request request;
    request.what = "tutorial poster";
    request.address = imageAddress.toString (true);
    request.logSource = "VideoPlaybackComponent";
    request.canceller = &posterCanceller;
    request.shouldStop = [this] { return threadShouldExit(); };

    CheckedFetch::BodyOptions options;
    options.maxBytes = maxPosterBytes;
    options.chunkBytes = posterChunkBytes;
    options.progress = [this] (juce::int64 got, juce::int64 total)
    {
        if (total > 0)
            overlay.getWaitingAnimation().progress = (float) ((double) got / (double) total);
    };

    const auto body = CheckedFetch::fetch (request, options);
    if (threadShouldExit())
        return;

    // A poster that came but is refused (over a limit, broken off) leaves the
    // tile idle without it; one that never came leaves the animation turning.
    const bool overLimit = ! body.ok && body.status >= 200 && body.status <= 299;
    if (! body.ok && ! overLimit)
        return;

    if (body.ok)
    {
        // Checked before decoding: the decoder would allocate whatever the header states.
        const auto size = statedImageSize (body.data);
        if (size.getWidth() > maxPosterWidth || size.getHeight() > maxPosterHeight)
        {
            CheckedFetch::fail (request, body.address, "its size " + juce::String (size.getWidth()) + " x "
                                                           + juce::String (size.getHeight()) + " is over the limit of "
                                                           + juce::String (maxPosterWidth) + " x "
                                                           + juce::String (maxPosterHeight));
        }
        else if (size.isEmpty())
        {
            CheckedFetch::fail (request, body.address, "it is not a PNG, JPEG or GIF image with a size");
        }
        else if (decoderFor (body.data) == Decoder::gif)
        {
            // JUCE's GIF reader trusts the image data (its code size, its
            // code chains) and writes past its tables on hostile input.
            CheckedFetch::fail (request, body.address, "it is a GIF image, and GIF images from outside are not decoded");
        }
        else
        {
            // Not through juce::ImageCache: it keys memory images by their address,
            // and a later poster read into a reused block would get an earlier one.
            // Nor through JUCE's readers: a corrupt PNG or JPEG crashes them.
            auto decoded = PictureDecoder::decode (body.data.getData(), body.data.getSize(), maxPosterWidth, maxPosterHeight);
            if (! decoded.isValid())
                CheckedFetch::fail (request, body.address, "it could not be decoded");

            const juce::ScopedLock sl (imageLock);
            previewImage = decoded;
        }
    }

    juce::MessageManager::callAsync ([self = safeThis]
    {
        if (self != nullptr)
            self->showPoster();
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
