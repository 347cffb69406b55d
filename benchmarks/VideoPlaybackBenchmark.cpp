// Tutorial video playback: decoding a 1280 x 720, 30 fps clip against real
// time, the shared output's render pass per block with one and with four
// players, and the memory one loaded, playing player takes. Players are
// components: run under a display (xvfb-run) like the window tests.
#include "gui/video/VideoAudioManagerComponent.h"
#include "gui/video/VideoPlaybackComponent.h"
#include "platform/video/FFmpegMediaReader.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/VideoFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
    constexpr double clipSeconds = 10.0;

    // One 720p clip with sound for every benchmark of the run: H.264 as the
    // tutorial videos are, from Debian's libx264.
    const juce::File& clip720p()
    {
        static const juce::File file = []
        {
            const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile ("mivu-video-bench-" + juce::Uuid().toString());
            folder.createDirectory();
            const auto target = folder.getChildFile ("clip720p.mp4");
            const auto length = juce::String (clipSeconds);
            mivutest::runFfmpeg ({ "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=" + length,
                                   "-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:d=" + length,
                                   "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                   "-c:a", "aac", "-f", "mp4" }, target);
            return target;
        }();
        return file;
    }

    long residentKiB()
    {
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        const auto line = status.fromFirstOccurrenceOf ("VmRSS:", false, false).upToFirstOccurrenceOf ("\n", false, false);
        return line.trim().getLargeIntValue();
    }

    struct PlayerSet
    {
        explicit PlayerSet (int count)
        {
            server.setRoute ("/clip.mp4", mivutest::LocalHttpServer::Response::file (clip720p()));
            for (int i = 0; i < count; ++i)
            {
                players.push_back (std::make_unique<VideoPlaybackComponent> (trees.runtimeRoot, server.urlFor ("/none.png"),
                                                                            server.urlFor ("/clip.mp4"), true,
                                                                            "Tile" + juce::String (i), VideoRoundCornerInfo {}));
                players.back()->setSize (320, 180);
                players.back()->setPlaying (true);
            }
        }

        bool waitUntilPlaying()
        {
            return mivutest::pumpUntil ([&]
            {
                for (auto& p : players)
                    if (! p->isPlaying())
                        return false;
                return true;
            }, 60000);
        }

        mivutest::LocalHttpServer server;
        mivutest::TestTrees trees;
        std::vector<std::unique_ptr<VideoPlaybackComponent>> players;
    };
}

static void BM_Decode720pClip (benchmark::State& state)
{
    double decodedSeconds = 0, wallSeconds = 0;

    for (auto _ : state)
    {
        FFmpegMediaReader reader (clip720p(), FFmpegMediaReader::Streams::audioAndVideo);
        if (! reader.isOpen())
        {
            state.SkipWithError ("cannot open the 720p clip");
            return;
        }

        reader.setOutputSampleRate (48000.0);
        juce::Image frame;
        double frameTime = 0;
        int frames = 0;
        juce::int64 samples = 0;
        const FFmpegMediaReader::AudioSink sink = [&] (const float* const*, int n) { samples += n; };

        const auto start = std::chrono::steady_clock::now();
        while (reader.readNextPacket (sink) != FFmpegMediaReader::ReadResult::endOfStream)
            while (reader.takeFrameAt (reader.getNewestQueuedFrameTime(), frame, frameTime))
                ++frames;
        while (reader.takeFrameAt (1.0e9, frame, frameTime))
            ++frames;
        wallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        decodedSeconds += reader.getLengthInSeconds();

        state.counters["frames"] = frames;
        state.counters["audio_s"] = (double) samples / 48000.0;
    }

    state.counters["x_realtime"] = decodedSeconds / wallSeconds;
}
BENCHMARK (BM_Decode720pClip)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_RenderPassPerBlock (benchmark::State& state)
{
    auto& output = *VideoAudioManagerComponent::singletonHolder.get();
    PlayerSet set ((int) state.range (0));
    if (! set.waitUntilPlaying())
    {
        state.SkipWithError ("players did not start");
        return;
    }

    // This thread takes the device's place, at its pace, so that each pass
    // is timed alone.
    output.deviceManager.closeAudioDevice();
    const int block = std::max (1, output.getLastSamplesPerBlock());
    const double rate = output.getLastSampleRate() > 0 ? output.getLastSampleRate() : 48000.0;
    juce::AudioBuffer<float> buffer (2, block);
    const auto period = std::chrono::duration<double> (block / rate);

    double total = 0, worst = 0;
    int passes = 0;

    for (auto _ : state)
    {
        auto due = std::chrono::steady_clock::now();
        const int count = (int) (3.0 * rate / block);

        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            const auto start = std::chrono::steady_clock::now();
            output.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
            const double us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            total += us;
            worst = std::max (worst, us);
            ++passes;

            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (due);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        }
    }

    state.counters["mean_us"] = total / std::max (1, passes);
    state.counters["worst_us"] = worst;
    state.counters["block"] = block;
}
BENCHMARK (BM_RenderPassPerBlock)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->Iterations (1);

static void BM_LoadedPlayerMemory (benchmark::State& state)
{
    VideoAudioManagerComponent::singletonHolder.get();
    clip720p();

    for (auto _ : state)
    {
        const long before = residentKiB();
        PlayerSet set (1);
        if (! set.waitUntilPlaying())
        {
            state.SkipWithError ("player did not start");
            return;
        }
        mivutest::pumpFor (2000);
        state.counters["rss_delta_MiB"] = (double) (residentKiB() - before) / 1024.0;
    }
}
BENCHMARK (BM_LoadedPlayerMemory)->Unit (benchmark::kMillisecond)->Iterations (1);
