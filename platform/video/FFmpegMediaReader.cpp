#include "platform/video/FFmpegMediaReader.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "foundation/DebugLog.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace
{
    juce::String errorText (int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror (code, text, sizeof (text));
        return juce::String (text);
    }

    struct FrameDeleter { void operator() (AVFrame* f) const { av_frame_free (&f); } };
    struct PacketDeleter { void operator() (AVPacket* p) const { av_packet_free (&p); } };
    using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
    using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

    constexpr int maxDecoderThreads = 2;
    constexpr int memoryIoBufferBytes = 32768;

    juce::String limitsText()
    {
        return "the limit of " + juce::String (FFmpegMediaReader::maxFrameWidth) + " x "
               + juce::String (FFmpegMediaReader::maxFrameHeight) + " and "
               + juce::String (FFmpegMediaReader::maxFramePixels / 1000000) + " megapixels";
    }

    bool isOverTheLimits (int width, int height)
    {
        return width > FFmpegMediaReader::maxFrameWidth || height > FFmpegMediaReader::maxFrameHeight
               || (juce::int64) width * (juce::int64) height > FFmpegMediaReader::maxFramePixels;
    }

    // FFmpeg's own messages go to our log instead of stderr, errors only.
    void logFromFfmpeg (void* context, int level, const char* format, va_list arguments)
    {
        if (level > av_log_get_level())
            return;

        char line[1024] = {};
        int printPrefix = 1;
        av_log_format_line2 (context, level, format, arguments, line, sizeof (line), &printPrefix);
        const auto text = juce::String (juce::CharPointer_UTF8 (line)).trimEnd();
        if (text.isNotEmpty())
            DebugLog ("FFmpeg", text);
    }

    void routeFfmpegLog()
    {
        static std::once_flag once;
        std::call_once (once, []
        {
            av_log_set_level (AV_LOG_ERROR);
            av_log_set_callback (logFromFfmpeg);
        });
    }
}

struct FFmpegMediaReader::Impl
{
    struct QueuedFrame
    {
        FramePtr frame;
        double time = 0.0;
    };

    ~Impl()
    {
        queue.clear();
        sws_freeContext (scaler);
        swr_free (&resampler);
        avcodec_free_context (&videoCodec);
        avcodec_free_context (&audioCodec);
        avformat_close_input (&format);

        if (memoryIo != nullptr)
        {
            av_freep (&memoryIo->buffer);
            avio_context_free (&memoryIo);
        }
    }

    // FFmpeg asks this during every blocking step; non-zero ends the step.
    static int interrupted (void* opaque)
    {
        auto& self = *static_cast<Impl*> (opaque);
        if (self.abandon != nullptr && self.abandon->load())
            return 1;
        if (self.deadline > 0.0 && juce::Time::getMillisecondCounterHiRes() > self.deadline)
        {
            self.timedOut = true;
            return 1;
        }
        return 0;
    }

    void startDeadline (int ms)
    {
        timedOut = false;
        deadline = juce::Time::getMillisecondCounterHiRes() + ms;
    }

    static int readMemory (void* opaque, uint8_t* buffer, int size)
    {
        auto& self = *static_cast<Impl*> (opaque);
        const auto left = (juce::int64) self.memory.getSize() - self.memoryPosition;
        if (left <= 0 || size <= 0)
            return AVERROR_EOF;

        const int count = (int) std::min<juce::int64> (left, size);
        std::memcpy (buffer, static_cast<const char*> (self.memory.getData()) + self.memoryPosition, (size_t) count);
        self.memoryPosition += count;
        return count;
    }

    static int64_t seekMemory (void* opaque, int64_t offset, int whence)
    {
        auto& self = *static_cast<Impl*> (opaque);
        const auto size = (int64_t) self.memory.getSize();
        whence &= ~AVSEEK_FORCE;

        if (whence == AVSEEK_SIZE)
            return size;

        // Checked before adding: a crafted offset must not overflow.
        if (offset > size || offset < -size)
            return AVERROR (EINVAL);

        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self.memoryPosition : whence == SEEK_END ? size : -1;
        if (base < 0 || base + offset < 0 || base + offset > size)
            return AVERROR (EINVAL);

        self.memoryPosition = base + offset;
        return self.memoryPosition;
    }

    juce::String openFailure (const juce::String& what, const juce::String& name, int rc) const
    {
        if (abandon != nullptr && abandon->load())
            return what + " " + name + ": abandoned";
        if (timedOut)
            return what + " " + name + ": it took longer than " + juce::String (probeTimeLimitMs) + " ms";
        return what + " " + name + ": " + errorText (rc);
    }

    bool open (const juce::String& name, const juce::String& address, bool fromMemory, Streams streams)
    {
        format = avformat_alloc_context();
        if (format == nullptr)
        {
            error = "cannot open " + name + ": out of memory";
            return false;
        }
        format->interrupt_callback.callback = &Impl::interrupted;
        format->interrupt_callback.opaque = this;

        if (fromMemory)
        {
            auto* buffer = static_cast<unsigned char*> (av_malloc (memoryIoBufferBytes));
            memoryIo = buffer != nullptr ? avio_alloc_context (buffer, memoryIoBufferBytes, 0, this, &Impl::readMemory,
                                                               nullptr, &Impl::seekMemory)
                                         : nullptr;
            if (memoryIo == nullptr)
            {
                av_free (buffer);
                avformat_free_context (format);
                format = nullptr;
                error = "cannot open " + name + ": out of memory";
                return false;
            }
            format->pb = memoryIo;
        }

        // The MP4 demuxer alone, over the file protocol alone.
        const AVInputFormat* mp4 = av_find_input_format ("mp4");
        AVDictionary* options = nullptr;
        av_dict_set (&options, "protocol_whitelist", "file", 0);
        av_dict_set (&options, "enable_drefs", "0", 0);

        startDeadline (probeTimeLimitMs);
        int rc = avformat_open_input (&format, address.toRawUTF8(), mp4, &options);
        av_dict_free (&options);

        if (rc < 0)
        {
            // FFmpeg has freed the context, though not our own I/O.
            format = nullptr;
            error = openFailure ("cannot open", name, rc);
            return false;
        }

        // What the file states, before a decoder allocates anything for it.
        for (unsigned i = 0; i < format->nb_streams; ++i)
        {
            const auto* parameters = format->streams[i]->codecpar;
            if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && isOverTheLimits (parameters->width, parameters->height))
            {
                error = "refused " + name + ": its frame size " + juce::String (parameters->width) + " x "
                        + juce::String (parameters->height) + " is over " + limitsText();
                return false;
            }
        }

        std::vector<AVDictionary*> probeOptions (format->nb_streams, nullptr);
        for (auto& dictionary : probeOptions)
            av_dict_set_int (&dictionary, "max_pixels", maxFramePixels, 0);

        rc = avformat_find_stream_info (format, probeOptions.empty() ? nullptr : probeOptions.data());
        for (auto& dictionary : probeOptions)
            av_dict_free (&dictionary);
        deadline = 0.0;

        if (rc < 0 || timedOut || (abandon != nullptr && abandon->load()))
        {
            error = openFailure ("no stream information in", name, rc);
            return false;
        }

        videoIndex = av_find_best_stream (format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex >= 0)
        {
            const auto* parameters = format->streams[videoIndex]->codecpar;
            if (isOverTheLimits (parameters->width, parameters->height))
            {
                error = "refused " + name + ": its frame size " + juce::String (parameters->width) + " x "
                        + juce::String (parameters->height) + " is over " + limitsText();
                return false;
            }
        }

        audioIndex = streams == Streams::audioAndVideo
                         ? av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                         : -1;

        if (videoIndex >= 0 && ! openDecoder (videoIndex, videoCodec))
            videoIndex = -1;
        if (audioIndex >= 0 && ! openDecoder (audioIndex, audioCodec))
            audioIndex = -1;

        if (videoIndex < 0 && audioIndex < 0)
        {
            error = "no decodable stream in " + name;
            return false;
        }

        for (unsigned i = 0; i < format->nb_streams; ++i)
            if ((int) i != videoIndex && (int) i != audioIndex)
                format->streams[i]->discard = AVDISCARD_ALL;

        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            length = (double) format->duration / AV_TIME_BASE;

        for (int index : { videoIndex, audioIndex })
        {
            if (index < 0)
                continue;
            auto* stream = format->streams[index];
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                length = std::max (length, stream->duration * av_q2d (stream->time_base));
        }

        if (videoIndex >= 0)
        {
            auto rate = av_guess_frame_rate (format, format->streams[videoIndex], nullptr);
            frameRate = rate.num > 0 && rate.den > 0 ? av_q2d (rate) : 25.0;
        }

        packet.reset (av_packet_alloc());
        decoded.reset (av_frame_alloc());
        return packet != nullptr && decoded != nullptr;
    }

    bool openDecoder (int index, AVCodecContext*& context)
    {
        auto* parameters = format->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder (parameters->codec_id);
        if (codec == nullptr)
            return false;

        context = avcodec_alloc_context3 (codec);
        if (context == nullptr || avcodec_parameters_to_context (context, parameters) < 0)
        {
            avcodec_free_context (&context);
            return false;
        }

        context->thread_count = maxDecoderThreads;
        context->max_pixels = maxFramePixels;
        context->pkt_timebase = format->streams[index]->time_base;

        if (avcodec_open2 (context, codec, nullptr) < 0)
        {
            avcodec_free_context (&context);
            return false;
        }

        return true;
    }

    double timeOf (const AVFrame& frame, int index) const
    {
        auto pts = frame.best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = frame.pts;
        if (pts == AV_NOPTS_VALUE)
            return -1.0;

        auto* stream = format->streams[index];
        auto start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        return (double) (pts - start) * av_q2d (stream->time_base);
    }

    bool makeResampler()
    {
        swr_free (&resampler);
        if (audioCodec == nullptr || outputRate <= 0)
            return false;

        AVChannelLayout stereo;
        av_channel_layout_default (&stereo, 2);

        AVChannelLayout input;
        if (audioCodec->ch_layout.nb_channels > 0)
            av_channel_layout_copy (&input, &audioCodec->ch_layout);
        else
            av_channel_layout_default (&input, 1);

        const int rc = swr_alloc_set_opts2 (&resampler, &stereo, AV_SAMPLE_FMT_FLTP, (int) outputRate,
                                            &input, audioCodec->sample_fmt, audioCodec->sample_rate, 0, nullptr);
        av_channel_layout_uninit (&input);
        av_channel_layout_uninit (&stereo);

        if (rc < 0 || swr_init (resampler) < 0)
        {
            swr_free (&resampler);
            return false;
        }

        resamplerInputRate = audioCodec->sample_rate;
        return true;
    }

    void deliverAudio (AVFrame& frame, const AudioSink& sink)
    {
        if (outputRate <= 0 || frame.nb_samples <= 0)
            return;

        const double start = timeOf (frame, audioIndex);
        const double inputRate = frame.sample_rate > 0 ? frame.sample_rate : audioCodec->sample_rate;
        int samplesToDrop = 0;

        if (audioSkipUntil >= 0.0 && start >= 0.0)
        {
            if (start + frame.nb_samples / inputRate <= audioSkipUntil)
                return;
            samplesToDrop = (int) std::lround (std::max (0.0, audioSkipUntil - start) * outputRate);
            audioSkipUntil = -1.0;
        }
        else
        {
            audioSkipUntil = -1.0;
        }

        if ((resampler == nullptr || resamplerInputRate != frame.sample_rate) && ! makeResampler())
            return;

        const int capacity = swr_get_out_samples (resampler, frame.nb_samples) + 16;
        if ((int) resampled[0].size() < capacity)
        {
            resampled[0].resize ((size_t) capacity);
            resampled[1].resize ((size_t) capacity);
        }

        uint8_t* out[2] = { reinterpret_cast<uint8_t*> (resampled[0].data()),
                            reinterpret_cast<uint8_t*> (resampled[1].data()) };
        const int produced = swr_convert (resampler, out, capacity,
                                          (const uint8_t**) frame.extended_data, frame.nb_samples);
        if (produced <= samplesToDrop)
            return;

        const float* channels[2] = { resampled[0].data() + samplesToDrop, resampled[1].data() + samplesToDrop };
        if (sink)
            sink (channels, produced - samplesToDrop);
    }

    void fail (const juce::String& why)
    {
        if (! failed)
            error = why;
        failed = true;
    }

    void queueVideo (AVFrame& frame)
    {
        // The decoder may change the size mid-stream.
        if (isOverTheLimits (frame.width, frame.height))
        {
            fail ("a frame of " + juce::String (frame.width) + " x " + juce::String (frame.height) + " is over "
                  + limitsText());
            return;
        }

        const double time = timeOf (frame, videoIndex);
        const double frameLength = frameRate > 0 ? 1.0 / frameRate : 0.04;

        // Before the seek target only the frame that still shows at it counts.
        if (videoSkipUntil >= 0.0 && time >= 0.0 && time + frameLength <= videoSkipUntil)
            return;
        videoSkipUntil = -1.0;

        FramePtr copy (av_frame_alloc());
        if (copy == nullptr || av_frame_ref (copy.get(), &frame) < 0)
            return;

        queue.push_back ({ std::move (copy), std::max (0.0, time) });
    }

    // Pulls every frame the decoder has ready.
    void receiveFrames (AVCodecContext* codec, int index, const AudioSink& sink)
    {
        while (avcodec_receive_frame (codec, decoded.get()) == 0)
        {
            if (index == audioIndex)
                deliverAudio (*decoded, sink);
            else
                queueVideo (*decoded);
            av_frame_unref (decoded.get());
        }
    }

    ReadResult readNextPacket (const AudioSink& sink)
    {
        if (failed)
            return ReadResult::error;
        if (atEnd)
            return ReadResult::endOfStream;

        startDeadline (readTimeLimitMs);
        const int rc = av_read_frame (format, packet.get());
        deadline = 0.0;

        if (rc == AVERROR (EAGAIN))
            return ReadResult::decoded;

        if (rc == AVERROR_EOF || (rc < 0 && avio_feof (format->pb)))
        {
            for (auto [codec, index] : { std::pair (videoCodec, videoIndex), std::pair (audioCodec, audioIndex) })
            {
                if (codec == nullptr)
                    continue;
                avcodec_send_packet (codec, nullptr);
                receiveFrames (codec, index, sink);
            }
            atEnd = true;
            return ReadResult::endOfStream;
        }

        if (rc < 0)
        {
            fail (timedOut ? "a read took longer than " + juce::String (readTimeLimitMs) + " ms"
                           : "read failed: " + errorText (rc));
            return ReadResult::error;
        }

        AVCodecContext* codec = packet->stream_index == videoIndex   ? videoCodec
                                : packet->stream_index == audioIndex ? audioCodec
                                                                     : nullptr;
        if (codec != nullptr && avcodec_send_packet (codec, packet.get()) == 0)
            receiveFrames (codec, packet->stream_index, sink);

        av_packet_unref (packet.get());
        return failed ? ReadResult::error : ReadResult::decoded;
    }

    bool seek (double seconds)
    {
        seconds = juce::jlimit (0.0, std::max (0.0, length), seconds);
        const auto target = (int64_t) (seconds * AV_TIME_BASE)
                            + (format->start_time != AV_NOPTS_VALUE ? format->start_time : 0);

        startDeadline (readTimeLimitMs);
        const int rc = av_seek_frame (format, -1, target, AVSEEK_FLAG_BACKWARD);
        deadline = 0.0;
        for (auto* codec : { videoCodec, audioCodec })
            if (codec != nullptr)
                avcodec_flush_buffers (codec);

        queue.clear();
        atEnd = false;
        audioSkipUntil = seconds;
        videoSkipUntil = seconds;
        if (resampler != nullptr)
            makeResampler();
        return rc >= 0;
    }

    bool convert (const AVFrame& frame, juce::Image& image)
    {
        const int w = frame.width, h = frame.height;
        if (w <= 0 || h <= 0 || isOverTheLimits (w, h))
            return false;

        if (! image.isValid() || image.getWidth() != w || image.getHeight() != h
            || image.getFormat() != juce::Image::ARGB || image.getReferenceCount() > 1)
            image = juce::Image (juce::Image::ARGB, w, h, false);

        scaler = sws_getCachedContext (scaler, w, h, (AVPixelFormat) frame.format,
                                       w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return false;

        // JUCE keeps ARGB pixels as 32-bit words, which little-endian memory
        // holds as B, G, R, A.
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        uint8_t* destination[4] = { bitmap.data, nullptr, nullptr, nullptr };
        int strides[4] = { bitmap.lineStride, 0, 0, 0 };
        return sws_scale (scaler, frame.data, frame.linesize, 0, h, destination, strides) == h;
    }

    AVFormatContext* format = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVCodecContext* audioCodec = nullptr;
    SwrContext* resampler = nullptr;
    SwsContext* scaler = nullptr;
    PacketPtr packet;
    FramePtr decoded;
    std::deque<QueuedFrame> queue;
    std::vector<float> resampled[2];
    int videoIndex = -1, audioIndex = -1;
    int resamplerInputRate = 0;
    double outputRate = 0.0;
    double length = 0.0;
    double frameRate = 0.0;
    double audioSkipUntil = -1.0, videoSkipUntil = -1.0;
    bool atEnd = false;
    bool opened = false;
    bool failed = false;
    juce::String error;

    // Bounds each blocking step of FFmpeg; 0 while none runs.
    double deadline = 0.0;
    bool timedOut = false;
    const std::atomic<bool>* abandon = nullptr;

    // The bytes of a reader in memory, and where FFmpeg reads in them.
    juce::MemoryBlock memory;
    juce::int64 memoryPosition = 0;
    AVIOContext* memoryIo = nullptr;
};

namespace
{
    juce::String exceptionText (const juce::String& during, const std::exception* e)
    {
        return during + " failed: " + (e != nullptr ? juce::String (e->what()) : juce::String ("unknown error"));
    }
}

// No exception leaves the reader: an allocation that fails inside it ends the
// reader with an error, never the thread it runs on.
#define MIVU_READER_GUARD(during, onFailure)                                   \
    catch (const std::exception& e) { impl->fail (exceptionText (during, &e)); onFailure; } \
    catch (...) { impl->fail (exceptionText (during, nullptr)); onFailure; }

FFmpegMediaReader::FFmpegMediaReader (const juce::File& file, Streams streams, const std::atomic<bool>* abandon)
    : impl (std::make_unique<Impl>())
{
    routeFfmpegLog();
    impl->abandon = abandon;
    try
    {
        impl->opened = impl->open (file.getFullPathName(), "file:" + file.getFullPathName(), false, streams);
    }
    MIVU_READER_GUARD ("opening " + file.getFullPathName(), impl->opened = false)
    impl->abandon = nullptr;
}

FFmpegMediaReader::FFmpegMediaReader (const juce::MemoryBlock& data, Streams streams)
    : impl (std::make_unique<Impl>())
{
    routeFfmpegLog();
    try
    {
        // JUCE's copy of an empty block hands memcpy a null pointer.
        if (data.getSize() > 0)
            impl->memory = data;
        impl->opened = impl->open ("the video in memory", {}, true, streams);
    }
    MIVU_READER_GUARD ("opening the video in memory", impl->opened = false)
}

FFmpegMediaReader::~FFmpegMediaReader() = default;

bool FFmpegMediaReader::isOpen() const noexcept { return impl->opened; }
bool FFmpegMediaReader::hasFailed() const noexcept { return impl->failed; }
juce::String FFmpegMediaReader::getErrorText() const { return impl->error; }
bool FFmpegMediaReader::hasVideo() const noexcept { return impl->opened && impl->videoIndex >= 0; }
bool FFmpegMediaReader::hasAudio() const noexcept { return impl->opened && impl->audioIndex >= 0; }
double FFmpegMediaReader::getLengthInSeconds() const noexcept { return impl->opened ? impl->length : 0.0; }
double FFmpegMediaReader::getFrameRate() const noexcept { return impl->frameRate; }
double FFmpegMediaReader::getOutputSampleRate() const noexcept { return impl->outputRate; }
bool FFmpegMediaReader::isAtEnd() const noexcept { return impl->atEnd; }
int FFmpegMediaReader::getNumQueuedFrames() const noexcept { return (int) impl->queue.size(); }

juce::Rectangle<int> FFmpegMediaReader::getVideoSize() const noexcept
{
    if (! hasVideo())
        return {};
    auto* parameters = impl->format->streams[impl->videoIndex]->codecpar;
    return { parameters->width, parameters->height };
}

double FFmpegMediaReader::getNewestQueuedFrameTime() const noexcept
{
    return impl->queue.empty() ? -1.0 : impl->queue.back().time;
}

void FFmpegMediaReader::setOutputSampleRate (double sampleRate)
{
    impl->outputRate = sampleRate;
    try
    {
        if (impl->opened && ! impl->failed)
            impl->makeResampler();
    }
    MIVU_READER_GUARD ("setting the sample rate", {})
}

bool FFmpegMediaReader::seek (double seconds)
{
    try
    {
        return impl->opened && ! impl->failed && impl->seek (seconds);
    }
    MIVU_READER_GUARD ("seeking", return false)
}

FFmpegMediaReader::ReadResult FFmpegMediaReader::readNextPacket (const AudioSink& sink)
{
    try
    {
        return impl->opened ? impl->readNextPacket (sink) : ReadResult::error;
    }
    MIVU_READER_GUARD ("reading", return ReadResult::error)
}

bool FFmpegMediaReader::takeFrameAt (double seconds, juce::Image& image, double& frameTime)
{
    try
    {
        return takeFrame (seconds, image, frameTime);
    }
    MIVU_READER_GUARD ("converting a frame", return false)
}

bool FFmpegMediaReader::takeFrame (double seconds, juce::Image& image, double& frameTime)
{
    auto& queue = impl->queue;
    if (queue.empty() || queue.front().time > seconds)
        return false;

    while (queue.size() > 1 && queue[1].time <= seconds)
        queue.pop_front();

    auto due = std::move (queue.front());
    queue.pop_front();
    frameTime = due.time;
    return impl->convert (*due.frame, image);
}

bool FFmpegMediaReader::decodeFrameAt (double seconds, juce::Image& image, double& frameTime)
{
    try
    {
        return decodeFrame (seconds, image, frameTime);
    }
    MIVU_READER_GUARD ("decoding a still frame", return false)
}

bool FFmpegMediaReader::decodeFrame (double seconds, juce::Image& image, double& frameTime)
{
    if (! hasVideo() || ! seek (seconds))
        return false;

    // Decode until a frame is queued (the seek keeps the one showing at
    // `seconds`) or the file ends.
    const AudioSink none;
    for (int packets = 0; impl->queue.empty() && packets < 2000; ++packets)
        if (readNextPacket (none) != ReadResult::decoded)
            break;

    if (impl->queue.empty())
        return false;

    auto& first = impl->queue.front();
    frameTime = first.time;
    const bool converted = impl->convert (*first.frame, image);
    impl->queue.clear();
    return converted;
}
