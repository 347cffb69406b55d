#pragma once

#include "platform/NullAudioIODeviceType.h"
#include "platform/video/MediaClip.h"
#include "platform/video/MediaEngine.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/VideoFixtures.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace mivutest
{
    // An engine and a clip on a file, as a player sets them up.
    struct ClipRig
    {
        MediaEngine engine;
        std::shared_ptr<MediaClip> clip = std::make_shared<MediaClip> (engine);

        bool open (const juce::File& file)
        {
            auto reader = std::make_unique<FFmpegMediaReader> (file, FFmpegMediaReader::Streams::audioAndVideo);
            if (! reader->isOpen())
                return false;
            if (reader->hasVideo())
                clip->setStillFrameReader (std::make_unique<FFmpegMediaReader> (file, FFmpegMediaReader::Streams::videoOnly));
            return clip->setReader (std::move (reader));
        }

        // Pumps until the clip shows a frame taken near `seconds`.
        bool waitForFrameNear (double seconds, double tolerance = 0.1, int timeoutMs = 10000)
        {
            return pumpUntil ([&]
            {
                double time = -1.0;
                return clip->getCurrentFrame (&time).isValid() && std::abs (time - seconds) <= tolerance;
            }, timeoutMs);
        }
    };

    // Plays a source on the null output and records what it rendered.
    struct NullOutputRecorder
    {
        explicit NullOutputRecorder (juce::AudioSource* source, double seconds = 4.0)
            : recorded (2, (int) (seconds * NullAudioIODeviceType::sampleRate))
        {
            for (auto* channel : recordedChannels)
                juce::FloatVectorOperations::clear (channel, recorded.getNumSamples());
            manager.addAudioDeviceType (std::make_unique<NullAudioIODeviceType>());
            manager.setCurrentAudioDeviceType (NullAudioIODeviceType::typeName, true);
            openError = manager.initialise (0, 2, nullptr, true);
            player.setSource (source);
            manager.addAudioCallback (&player);
        }

        ~NullOutputRecorder()
        {
            manager.removeAudioCallback (&player);
            player.setSource (nullptr);
            manager.closeAudioDevice();
        }

        int count() const { return recordedCount.load(); }

        bool waitForSamples (int samples, int timeoutMs = 15000)
        {
            return pumpUntil ([&] { return count() >= samples; }, timeoutMs);
        }

        // Recorded samples with an absolute value above the threshold.
        int countLoud (int from, int to, float threshold = 0.02f) const
        {
            int loud = 0;
            for (int i = from; i < std::min (to, count()); ++i)
                if (std::abs (recorded.getSample (0, i)) > threshold)
                    ++loud;
            return loud;
        }

        juce::AudioBuffer<float> recorded;
        // The tap writes the raw channels, leaving the buffer's own
        // bookkeeping to this thread.
        float* const recordedChannels[2] { recorded.getWritePointer (0), recorded.getWritePointer (1) };
        std::atomic<int> recordedCount { 0 };
        juce::String openError;

        NullAudioIODeviceType::ScopedTap tap { [this] (const juce::AudioBuffer<float>& block)
        {
            const int at = recordedCount.load();
            const int n = std::min (block.getNumSamples(), recorded.getNumSamples() - at);
            if (n <= 0)
                return;
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::copy (recordedChannels[channel] + at, block.getReadPointer (channel), n);
            recordedCount.store (at + n);
        } };

        juce::AudioDeviceManager manager;
        juce::AudioSourcePlayer player;
    };
}
