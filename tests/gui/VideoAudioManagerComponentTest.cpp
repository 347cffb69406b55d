#include "gui/video/VideoAudioManagerComponent.h"
#include "platform/NullAudioIODeviceType.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/VideoFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    // This machine has no sound device; one that has keeps its speakers out of
    // the tests, which listen through the null output's tap.
    const std::unique_ptr<NullAudioIODeviceType::ScopedPreferred> nullOutputOnMachinesWithSound =
        juce::File ("/dev/snd").exists() ? std::make_unique<NullAudioIODeviceType::ScopedPreferred>() : nullptr;

    VideoAudioManagerComponent& manager()
    {
        return *VideoAudioManagerComponent::singletonHolder.get();
    }

    // Plays the part of the device's callback thread, as fast as it can.
    struct TestAudioThread
    {
        TestAudioThread()
        {
            thread = std::thread ([this]
            {
                juce::AudioBuffer<float> block (2, 256);
                while (! quit)
                {
                    block.clear();
                    manager().getNextAudioBlock (juce::AudioSourceChannelInfo (block));
                    ++blocks;
                    if (block.getMagnitude (0, 256) > 0.0f)
                        ++loudBlocks;
                }
            });
        }

        ~TestAudioThread()
        {
            quit = true;
            thread.join();
        }

        std::atomic<bool> quit { false };
        std::atomic<int> blocks { 0 }, loudBlocks { 0 };
        std::thread thread;
    };

    struct FakePlayer : juce::Component
    {
        void registerWith (VideoAudioManagerComponent& m)
        {
            m.registerPlayer (this,
                [this] (int block, double rate) { prepareBlock = block; prepareRate = rate; ++prepares; },
                [this] (juce::AudioBuffer<float>& output)
                {
                    if (prepares.load() == 0)
                        renderedUnprepared = true;
                    if (removed.load())
                        renderedAfterRemoval = true;
                    ++renders;
                    for (int channel = 0; channel < output.getNumChannels(); ++channel)
                        juce::FloatVectorOperations::add (output.getWritePointer (channel), level, output.getNumSamples());
                },
                [this] { ++releases; });
        }

        void removeFrom (VideoAudioManagerComponent& m)
        {
            m.removePlayer (this);
            removed = true;
        }

        float level = 0.5f;
        std::atomic<int> prepares { 0 }, renders { 0 }, releases { 0 };
        std::atomic<int> prepareBlock { -1 };
        std::atomic<double> prepareRate { -1 };
        std::atomic<bool> removed { false }, renderedAfterRemoval { false }, renderedUnprepared { false };
    };
}

TEST (VideoAudioManagerComponent, OpensAnOutputAndRunsJobsInOrderOnItsThread)
{
    auto& m = manager();
    EXPECT_EQ (&m, VideoAudioManagerComponent::singletonHolder.get());
    auto* device = m.getCurrentDevice();
    ASSERT_NE (device, nullptr);
    if (! juce::File ("/dev/snd").exists())
    {
        EXPECT_EQ (device->getName(), NullAudioIODeviceType::deviceName);
    }

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return m.getLastSampleRate() > 0; }, 5000));
    EXPECT_EQ (m.getLastSampleRate(), device->getCurrentSampleRate());
    EXPECT_EQ (m.getLastSamplesPerBlock(), device->getCurrentBufferSizeSamples());

    std::mutex lock;
    juce::StringArray ran;
    for (auto name : { "a", "b", "c" })
        m.addJob ([&, name]
        {
            const std::lock_guard<std::mutex> l (lock);
            ran.add (juce::String (name) + ":" + juce::Thread::getCurrentThread()->getThreadName());
        });

    ASSERT_TRUE (mivutest::pumpUntil ([&] { const std::lock_guard<std::mutex> l (lock); return ran.size() == 3; }, 5000));
    EXPECT_EQ (ran.joinIntoString (","),
               "a:TransportSourceStopThread,b:TransportSourceStopThread,c:TransportSourceStopThread");
}

TEST (VideoAudioManagerComponent, RegistrationPreparesFirstAndRemovalEndsRendering)
{
    auto& m = manager();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return m.getLastSampleRate() > 0; }, 5000));
    TestAudioThread audio;

    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        FakePlayer player;
        player.registerWith (m);
        EXPECT_EQ (player.prepares.load(), 1);
        EXPECT_EQ (player.prepareBlock.load(), m.getLastSamplesPerBlock());
        EXPECT_EQ (player.prepareRate.load(), m.getLastSampleRate());

        const int from = player.renders.load();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return player.renders.load() > from + 3; }, 5000));
        player.removeFrom (m);
        const int last = player.renders.load();
        std::this_thread::yield();

        EXPECT_EQ (player.renders.load(), last);
        EXPECT_FALSE (player.renderedAfterRemoval.load());
        EXPECT_FALSE (player.renderedUnprepared.load());
    }

    EXPECT_EQ (m.getNumPlayers(), 0);
}

TEST (VideoAudioManagerComponent, BlocksDuringARegistrationAreSilentAndDoNotWait)
{
    auto& m = manager();
    FakePlayer loud;
    loud.registerWith (m);
    TestAudioThread audio;
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return audio.loudBlocks.load() > 10; }, 5000));

    // A registration whose prepare takes its time: the audio thread keeps
    // going and every block it makes meanwhile is silent.
    int blocksDuring = 0, loudDuring = 0;
    m.registerPlayer (nullptr, [&] (int, double)
    {
        const int blocks = audio.blocks.load(), louds = audio.loudBlocks.load();
        const auto until = juce::Time::getMillisecondCounter() + 10000;
        while (audio.blocks.load() < blocks + 50 && juce::Time::getMillisecondCounter() < until)
            std::this_thread::yield();
        blocksDuring = audio.blocks.load() - blocks;
        loudDuring = audio.loudBlocks.load() - louds;
    }, {}, {});

    EXPECT_GE (blocksDuring, 50);
    EXPECT_LE (loudDuring, 1);  // the block that was already rendering

    m.removePlayer (nullptr);
    loud.removeFrom (m);
}

TEST (VideoAudioManagerComponent, NullOutputCarriesAPlayersToneAndSilenceWithoutPlayers)
{
    auto& m = manager();
    constexpr int capacity = 48000 * 3;
    juce::AudioBuffer<float> recorded (2, capacity);
    float* const channels[2] { recorded.getWritePointer (0), recorded.getWritePointer (1) };
    std::atomic<int> count { 0 };
    NullAudioIODeviceType::ScopedTap tap ([&] (const juce::AudioBuffer<float>& block)
    {
        const int at = count.load(), n = std::min (block.getNumSamples(), capacity - at);
        for (int channel = 0; channel < 2 && n > 0; ++channel)
            juce::FloatVectorOperations::copy (channels[channel] + at, block.getReadPointer (channel), n);
        count = at + std::max (0, n);
    });

    struct TonePlayer : juce::Component
    {
        double phase = 0, rate = 48000;
    } player;

    m.registerPlayer (&player, [&] (int, double rate) { if (rate > 0) player.rate = rate; },
        [&] (juce::AudioBuffer<float>& output)
        {
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const float s = 0.5f * (float) std::sin (player.phase);
                player.phase += juce::MathConstants<double>::twoPi * 440.0 / player.rate;
                for (int channel = 0; channel < output.getNumChannels(); ++channel)
                    output.addSample (channel, i, s);
            }
        }, {});

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return count.load() >= 24000; }, 10000));
    m.removePlayer (&player);
    const int removedAt = count.load();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return count.load() >= removedAt + 12000; }, 10000));

    const float* left = recorded.getReadPointer (0, 2048);
    const double tone = mivutest::tonePower (left, 16384, 440.0, 48000.0);
    for (double other : { 220.0, 880.0 })
        EXPECT_GT (tone, 100.0 * mivutest::tonePower (left, 16384, other, 48000.0));

    // The device stays open and renders silence once the last player is gone.
    EXPECT_EQ (recorded.getMagnitude (0, removedAt + 1024, 8192), 0.0f);
    EXPECT_NE (m.getCurrentDevice(), nullptr);
}
