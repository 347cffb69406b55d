#include "platform/video/MediaClip.h"
#include "platform/video/MediaEngine.h"

#include "foundation/DebugLog.h"

#include <cmath>

namespace
{
    // How far the reader decodes ahead of the position.
    constexpr double audioLeadSeconds = 0.4;
    constexpr double videoLeadSeconds = 0.3;
    // Room of the audio FIFO: the lead plus what one packet can add.
    constexpr double fifoSeconds = 1.0;
    // Bounds the decoded pictures held when video runs ahead of audio.
    constexpr int maxQueuedFrames = 48;
    constexpr int packetsPerSlice = 16;

    constexpr int busyWaitMs = 1;
    constexpr int idleWaitMs = 10;
    constexpr int noReaderWaitMs = 100;
}

MediaClip::MediaClip (MediaEngine& engineToUse)
    : engine (&engineToUse)
{
    engine->attach (*this);
}

MediaClip::~MediaClip()
{
    if (engine != nullptr)
        engine->detach (*this);
}

void MediaClip::engineGone()
{
    engine = nullptr;
}

bool MediaClip::setReader (std::unique_ptr<FFmpegMediaReader> newReader)
{
    if (newReader == nullptr || ! newReader->isOpen())
        return false;

    {
        const std::lock_guard<std::mutex> job (jobLock);
        newReader->setOutputSampleRate (prepared.load() ? sampleRate.load() : 0.0);
        videoPresent = newReader->hasVideo();
        audioPresent = newReader->hasAudio();
        videoWidth = newReader->getVideoSize().getWidth();
        videoHeight = newReader->getVideoSize().getHeight();
        length = newReader->getLengthInSeconds();
        reader = std::move (newReader);
        stagingStart = stagingEnd = 0;
    }

    requestSeek (getCurrentTimeInSeconds());
    return true;
}

void MediaClip::setStillFrameReader (std::unique_ptr<FFmpegMediaReader> newReader)
{
    {
        const std::lock_guard<std::mutex> job (jobLock);
        stillReader = std::move (newReader);
    }

    stillTarget = getCurrentTimeInSeconds();
    ++stillRequest;
}

bool MediaClip::hasReader() const
{
    const std::lock_guard<std::mutex> job (jobLock);
    return reader != nullptr;
}

bool MediaClip::hasVideo() const { return videoPresent.load(); }
bool MediaClip::hasAudio() const { return audioPresent.load(); }
double MediaClip::getLengthInSeconds() const { return length.load(); }

juce::Rectangle<int> MediaClip::getVideoSize() const
{
    return { videoWidth.load(), videoHeight.load() };
}

double MediaClip::getCurrentTimeInSeconds() const
{
    return (double) readPosition.load() / sampleRate.load();
}

juce::Image MediaClip::getCurrentFrame (double* frameTime) const
{
    const std::lock_guard<std::mutex> lock (frameLock);
    if (frameTime != nullptr)
        *frameTime = currentFrameTime;
    return currentFrame;
}

void MediaClip::requestSeek (double seconds)
{
    seekTarget = seconds;
    ++seekRequest;
    stillTarget = seconds;
    ++stillRequest;
}

void MediaClip::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    // Called before any device exists too; nothing to size then.
    if (newSampleRate <= 0.0)
        return;

    const std::lock_guard<std::mutex> job (jobLock);
    const int capacity = (int) std::ceil (newSampleRate * fifoSeconds) + std::max (0, samplesPerBlockExpected);

    if (prepared.load() && newSampleRate == sampleRate.load() && fifoBuffer.getNumSamples() >= capacity)
        return;

    const double seconds = getCurrentTimeInSeconds();
    sampleRate = newSampleRate;
    readPosition = (juce::int64) std::llround (seconds * newSampleRate);

    fifoBuffer.setSize (2, capacity, false, true, false);
    // Both sides work on the raw channels: the buffer's own bookkeeping
    // (its clear flag) is not shared between threads.
    fifoChannels[0] = fifoBuffer.getWritePointer (0);
    fifoChannels[1] = fifoBuffer.getWritePointer (1);
    fifo.setTotalSize (capacity);
    fifo.reset();
    stagingStart = stagingEnd = 0;

    // Nothing renders while a source is prepared, so the audio side's state
    // can be reset from here.
    fifoHead = readPosition.load();
    flushStart = fifoHead;
    flushAnswer = flushRequest.load();

    if (reader != nullptr)
    {
        reader->setOutputSampleRate (newSampleRate);
        reader->seek (seconds);
        stillTarget = seconds;
        ++stillRequest;
    }

    prepared = true;
}

void MediaClip::releaseResources()
{
}

void MediaClip::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
    auto position = readPosition.load();

    if (prepared.load() && audioPresent.load())
    {
        const int request = flushRequest.load (std::memory_order_acquire);
        if (request != flushAnswer.load (std::memory_order_relaxed))
        {
            fifo.finishedRead (fifo.getNumReady());
            fifoHead = flushStart.load();
            flushAnswer.store (request, std::memory_order_release);
        }

        // Samples the position has passed (an underrun, or a seek forward
        // while the writer caught up) are dropped.
        if (fifoHead < position)
        {
            const int stale = (int) std::min<juce::int64> (fifo.getNumReady(), position - fifoHead);
            fifo.finishedRead (stale);
            fifoHead += stale;
        }

        if (fifoHead >= position)
        {
            const int gap = (int) std::min<juce::int64> (info.numSamples, fifoHead - position);
            const int wanted = std::min (fifo.getNumReady(), info.numSamples - gap);

            if (wanted > 0)
            {
                const auto scope = fifo.read (wanted);
                const int outputs = info.buffer->getNumChannels();

                for (int channel = 0; channel < std::min (2, outputs); ++channel)
                {
                    const int at = info.startSample + gap;
                    if (scope.blockSize1 > 0)
                        info.buffer->copyFrom (channel, at, fifoChannels[channel] + scope.startIndex1, scope.blockSize1);
                    if (scope.blockSize2 > 0)
                        info.buffer->copyFrom (channel, at + scope.blockSize1, fifoChannels[channel] + scope.startIndex2, scope.blockSize2);
                }

                fifoHead += wanted;
            }
        }
    }

    // A seek that came in meanwhile wins.
    readPosition.compare_exchange_strong (position, position + info.numSamples);
}

void MediaClip::setNextReadPosition (juce::int64 newPosition)
{
    newPosition = std::max<juce::int64> (0, newPosition);
    readPosition = newPosition;
    requestSeek ((double) newPosition / sampleRate.load());
}

juce::int64 MediaClip::getNextReadPosition() const
{
    return readPosition.load();
}

juce::int64 MediaClip::getTotalLength() const
{
    return (juce::int64) (length.load() * sampleRate.load());
}

int MediaClip::useTimeSlice()
{
    // Nothing a file does may end the reader thread, and with it the application.
    try
    {
        return readerSlice();
    }
    catch (const std::exception& e)
    {
        const std::lock_guard<std::mutex> job (jobLock);
        endClip ("decoding failed: " + juce::String (e.what()));
    }
    catch (...)
    {
        const std::lock_guard<std::mutex> job (jobLock);
        endClip ("decoding failed");
    }
    return noReaderWaitMs;
}

void MediaClip::endClip (const juce::String& why)
{
    if (reader == nullptr)
        return;

    DebugLog ("MediaClip", "video ended at " + juce::String (getCurrentTimeInSeconds(), 2) + " s: " + why);
    reader.reset();
    stillReader.reset();
    stagingStart = stagingEnd = 0;
    // The transport reaches the end and stops; what was decoded still plays.
    length = juce::jlimit (0.001, std::max (0.001, length.load()), getCurrentTimeInSeconds());
}

int MediaClip::readerSlice()
{
    const std::lock_guard<std::mutex> job (jobLock);
    if (reader == nullptr)
        return noReaderWaitMs;

    const int stillNow = stillRequest.load();
    if (stillNow != writerStillRequest)
    {
        writerStillRequest = stillNow;
        double time = 0.0;
        juce::Image still;
        if (stillReader != nullptr && stillReader->decodeFrameAt (stillTarget.load(), still, time))
            publishFrame (still, time);
        if (stillReader != nullptr && stillReader->hasFailed())
        {
            // Stills are a convenience: playback goes on without them.
            DebugLog ("MediaClip", "still frames stopped: " + stillReader->getErrorText());
            stillReader.reset();
        }
    }

    const int seekNow = seekRequest.load();
    if (seekNow != writerSeekRequest)
    {
        writerSeekRequest = seekNow;
        const double target = seekTarget.load();
        reader->seek (target);
        stagingStart = stagingEnd = 0;
        flushStart = (juce::int64) std::llround (target * sampleRate.load());
        flushRequest.store (flushRequest.load() + 1, std::memory_order_release);
    }

    // Until the audio side has emptied the FIFO nothing new goes in.
    if (audioPresent.load() && prepared.load() && flushAnswer.load (std::memory_order_acquire) != flushRequest.load())
        return busyWaitMs;

    const bool worked = decodeAhead() > 0;

    if (videoPresent.load())
    {
        double time = 0.0;
        if (reader->takeFrameAt (getCurrentTimeInSeconds(), convertedFrame, time))
            publishFrame (convertedFrame, time);
    }

    if (reader->hasFailed())
    {
        endClip (reader->getErrorText());
        return noReaderWaitMs;
    }

    return worked ? busyWaitMs : idleWaitMs;
}

int MediaClip::decodeAhead()
{
    const double rate = sampleRate.load();
    const bool withAudio = audioPresent.load() && prepared.load();

    auto writeToFifo = [this] (const float* const* channels, int count, int offset)
    {
        const int room = std::min (count, fifo.getFreeSpace());
        if (room <= 0)
            return 0;

        const auto scope = fifo.write (room);
        for (int channel = 0; channel < 2; ++channel)
        {
            if (scope.blockSize1 > 0)
                juce::FloatVectorOperations::copy (fifoChannels[channel] + scope.startIndex1, channels[channel] + offset, scope.blockSize1);
            if (scope.blockSize2 > 0)
                juce::FloatVectorOperations::copy (fifoChannels[channel] + scope.startIndex2, channels[channel] + offset + scope.blockSize1, scope.blockSize2);
        }
        return room;
    };

    // What did not fit last time goes first.
    if (stagingEnd > stagingStart)
    {
        const float* channels[2] = { staging[0].data(), staging[1].data() };
        stagingStart += writeToFifo (channels, stagingEnd - stagingStart, stagingStart);
        if (stagingEnd > stagingStart)
            return 0;
        stagingStart = stagingEnd = 0;
    }

    const FFmpegMediaReader::AudioSink sink = [this, &writeToFifo] (const float* const* channels, int count)
    {
        const int written = stagingEnd > stagingStart ? 0 : writeToFifo (channels, count, 0);
        const int left = count - written;
        if (left <= 0)
            return;

        if ((int) staging[0].size() < stagingEnd + left)
        {
            staging[0].resize ((size_t) (stagingEnd + left));
            staging[1].resize ((size_t) (stagingEnd + left));
        }

        for (int channel = 0; channel < 2; ++channel)
            std::copy (channels[channel] + written, channels[channel] + count, staging[channel].begin() + stagingEnd);
        stagingEnd += left;
    };

    int packet = 0;
    for (; packet < packetsPerSlice && ! reader->isAtEnd(); ++packet)
    {
        const double now = getCurrentTimeInSeconds();
        const bool audioWants = withAudio && fifo.getNumReady() < audioLeadSeconds * rate;
        const bool videoWants = videoPresent.load() && reader->getNewestQueuedFrameTime() < now + videoLeadSeconds;

        if (! (audioWants || videoWants) || reader->getNumQueuedFrames() >= maxQueuedFrames)
            break;

        if (reader->readNextPacket (sink) == FFmpegMediaReader::ReadResult::error)
            break;

        if (stagingEnd > stagingStart)
            break;
    }

    return packet;
}

void MediaClip::publishFrame (const juce::Image& image, double time)
{
    const std::lock_guard<std::mutex> lock (frameLock);
    currentFrame = image;
    currentFrameTime = time;
    ++frameSerial;
}

void MediaClip::notifyIfFrameChanged()
{
    {
        const std::lock_guard<std::mutex> lock (frameLock);
        if (frameSerial == notifiedSerial)
            return;
        notifiedSerial = frameSerial;
    }

    listeners.call ([this] (Listener& l) { l.mediaClipFrameChanged (*this); });
}
