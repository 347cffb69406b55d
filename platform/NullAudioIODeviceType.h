#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// An audio output for machines without a sound device: one device with two
// outputs at 48000 Hz in 512-sample blocks, whose thread calls its callback
// at the pace of real time and drops the samples. Players advance as they
// would on a real device, silently. Tests can tap the rendered blocks.
class NullAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    inline static const juce::String typeName { "Null output" };
    inline static const juce::String deviceName { "Null output device" };
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int numOutputs = 2;

    NullAudioIODeviceType();

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    // Sees every block the device's callback rendered, on the device's thread.
    using Tap = std::function<void (const juce::AudioBuffer<float>& block)>;

    class ScopedTap
    {
    public:
        explicit ScopedTap (Tap tap);
        ~ScopedTap();

        ScopedTap (const ScopedTap&) = delete;
        ScopedTap& operator= (const ScopedTap&) = delete;
    };

    // While one lives, users that would look for a real device open this one
    // straight away (tests on a machine that has sound).
    class ScopedPreferred
    {
    public:
        ScopedPreferred();
        ~ScopedPreferred();

        ScopedPreferred (const ScopedPreferred&) = delete;
        ScopedPreferred& operator= (const ScopedPreferred&) = delete;
    };

    static bool isPreferred();

private:
    JUCE_DECLARE_NON_COPYABLE (NullAudioIODeviceType)
};
