#pragma once

#include "gui/video/VideoAudioManagerComponent.h"
#include "gui/video/VideoPlaybackComponent.h"
#include "platform/NullAudioIODeviceType.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/VideoFixtures.h"

#include <gtest/gtest.h>

#include <atomic>

namespace mivutest
{
    // A red, 440 Hz MP4 and a poster served from 127.0.0.1, the shared
    // output's taps recorded, and players made as a tile makes them.
    class VideoPlayerFixture : public ::testing::Test
    {
    public:
        static constexpr double rate = NullAudioIODeviceType::sampleRate;
        static constexpr int capacity = (int) (rate * 20);

        void SetUp() override
        {
            folder = juce::File::createTempFile ("player");
            ASSERT_TRUE (folder.createDirectory());
            video = makeRedToneVideo (folder, "red.mp4", true, 3.0);
            ASSERT_TRUE (video.existsAsFile());

            juce::Image poster (juce::Image::RGB, 160, 90, true);
            poster.clear (poster.getBounds(), juce::Colour (0xff2050c0));
            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream (poster, png);
            server.setRoute ("/poster.png", LocalHttpServer::Response::bytes (png.getData(), png.getDataSize(), "image/png"));
            server.setRoute ("/red.mp4", LocalHttpServer::Response::file (video));

            ASSERT_NE (VideoAudioManagerComponent::singletonHolder.get(), nullptr);
        }

        void TearDown() override
        {
            server.stop();
            folder.deleteRecursively();
        }

        std::unique_ptr<VideoPlaybackComponent> makePlayer (const juce::String& posterPath = "/poster.png",
                                                            const juce::String& videoPath = "/red.mp4",
                                                            VideoRoundCornerInfo corners = {})
        {
            auto address = [this] (const juce::String& path)
            {
                return path.startsWith ("/") ? server.urlFor (path) : path;
            };
            auto player = std::make_unique<VideoPlaybackComponent> (trees.runtimeRoot, address (posterPath), address (videoPath),
                                                                    true, "TutorialTile", corners);
            player->onPlayStateChanged = [this] { ++playStateChanges; };
            player->onPreviewLoaded = [this] { ++previewLoads; };
            player->setSize (320, 180);
            return player;
        }

        struct Shown
        {
            bool preview, animation, playButton, slider;
            bool operator== (const Shown& o) const
            {
                return preview == o.preview && animation == o.animation && playButton == o.playButton && slider == o.slider;
            }
        };

        static Shown shown (VideoPlaybackComponent& player)
        {
            auto& overlay = player.getOverlay();
            return { player.getPreview().isVisible(), overlay.getWaitingAnimation().isVisible(),
                     overlay.getPlayButton().isVisible(), overlay.getPositionSlider().isVisible() };
        }

        static constexpr Shown posterLoading { false, true, false, false };
        static constexpr Shown idle { false, false, true, false };
        static constexpr Shown downloading { false, true, false, false };
        static constexpr Shown playing { true, false, false, true };
        static constexpr Shown paused { true, false, true, false };

        int recordedCount() const { return count.load(); }

        float peak (int from, int to) const
        {
            from = juce::jlimit (0, recordedCount(), from);
            to = juce::jlimit (from, recordedCount(), to);
            return to > from ? recorded.getMagnitude (0, from, to - from) : 0.0f;
        }

        // First sample from `from` on above the threshold, or -1.
        int firstLoud (int from, float threshold = 0.005f) const
        {
            for (int i = std::max (0, from); i < recordedCount(); ++i)
                if (std::abs (recorded.getSample (0, i)) > threshold)
                    return i;
            return -1;
        }

        int lastLoud (int from, float threshold = 0.005f) const
        {
            int last = -1;
            for (int i = std::max (0, from); i < recordedCount(); ++i)
                if (std::abs (recorded.getSample (0, i)) > threshold)
                    last = i;
            return last;
        }

        bool waitForSamples (int samples, int timeoutMs = 15000)
        {
            return pumpUntil ([&] { return recordedCount() >= samples; }, timeoutMs);
        }

        juce::File folder, video;
        LocalHttpServer server;
        TestTrees trees;
        std::atomic<int> playStateChanges { 0 }, previewLoads { 0 };

        juce::AudioBuffer<float> recorded { 2, capacity };
        // The tap writes the raw channels, leaving the buffer's own
        // bookkeeping to this thread.
        float* const recordedChannels[2] { recorded.getWritePointer (0), recorded.getWritePointer (1) };
        std::atomic<int> count { 0 };
        NullAudioIODeviceType::ScopedTap tap { [this] (const juce::AudioBuffer<float>& block)
        {
            const int at = count.load(), n = std::min (block.getNumSamples(), capacity - at);
            if (n <= 0)
                return;
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::copy (recordedChannels[channel] + at, block.getReadPointer (channel), n);
            count = at + n;
        } };
    };

    inline std::ostream& operator<< (std::ostream& out, const VideoPlayerFixture::Shown& s)
    {
        return out << "preview " << s.preview << ", animation " << s.animation
                   << ", play button " << s.playButton << ", slider " << s.slider;
    }
}
