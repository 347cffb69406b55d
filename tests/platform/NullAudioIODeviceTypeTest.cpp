#include "platform/NullAudioIODeviceType.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    struct CountingCallback : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            channels = numOutputs;
            for (int channel = 0; channel < numOutputs; ++channel)
                juce::FloatVectorOperations::fill (outputs[channel], 0.25f * (float) (channel + 1), numSamples);
            samples += numSamples;
        }

        void audioDeviceAboutToStart (juce::AudioIODevice* device) override
        {
            startedRate = device->getCurrentSampleRate();
            startedBlock = device->getCurrentBufferSizeSamples();
        }

        void audioDeviceStopped() override { stopped = true; }

        std::atomic<int> samples { 0 }, channels { 0 };
        std::atomic<bool> stopped { false };
        double startedRate = 0;
        int startedBlock = 0;
    };
}

TEST (NullAudioIODeviceType, RendersTwoChannelsAtRealTimePaceIntoTheTap)
{
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<NullAudioIODeviceType>());
    manager.setCurrentAudioDeviceType (NullAudioIODeviceType::typeName, true);
    ASSERT_EQ (manager.initialise (0, 2, nullptr, true), juce::String());

    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), NullAudioIODeviceType::deviceName);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    std::atomic<int> tapped { 0 };
    std::atomic<float> left { 0 }, right { 0 };
    NullAudioIODeviceType::ScopedTap tap ([&] (const juce::AudioBuffer<float>& block)
    {
        left = block.getSample (0, 0);
        right = block.getSample (1, block.getNumSamples() - 1);
        tapped += block.getNumSamples();
    });

    CountingCallback callback;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    manager.addAudioCallback (&callback);
    EXPECT_EQ (callback.startedRate, 48000.0);
    EXPECT_EQ (callback.startedBlock, 512);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return tapped.load() >= 24000; }, 10000));
    // Paced, not as fast as the machine can: half a second of samples takes
    // at least nearly half a second.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 400.0);
    EXPECT_EQ (callback.channels.load(), 2);
    EXPECT_EQ (left.load(), 0.25f);
    EXPECT_EQ (right.load(), 0.5f);
    EXPECT_EQ (tapped.load() % 512, 0);

    manager.removeAudioCallback (&callback);
    EXPECT_TRUE (callback.stopped.load());
    const int after = callback.samples.load();
    mivutest::pumpFor (100);
    EXPECT_EQ (callback.samples.load(), after);
    manager.closeAudioDevice();
}
