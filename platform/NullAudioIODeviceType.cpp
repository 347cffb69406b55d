#include "platform/NullAudioIODeviceType.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
    std::mutex tapLock;
    NullAudioIODeviceType::Tap currentTap;
    std::atomic<int> preferredCount { 0 };

    class NullAudioIODevice : public juce::AudioIODevice,
                              private juce::Thread
    {
    public:
        NullAudioIODevice()
            : juce::AudioIODevice (NullAudioIODeviceType::deviceName, NullAudioIODeviceType::typeName),
              juce::Thread ("NullAudioOutput")
        {
        }

        ~NullAudioIODevice() override { close(); }

        juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { NullAudioIODeviceType::sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { NullAudioIODeviceType::blockSize }; }
        int getDefaultBufferSize() override { return NullAudioIODeviceType::blockSize; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputChannels,
                           double, int) override
        {
            close();
            activeOutputs.clear();
            for (int channel = 0; channel < NullAudioIODeviceType::numOutputs; ++channel)
                if (outputChannels[channel])
                    activeOutputs.setBit (channel);
            buffer.setSize (NullAudioIODeviceType::numOutputs, NullAudioIODeviceType::blockSize);
            opened = true;
            startThread (juce::Thread::Priority::highest);
            return {};
        }

        void close() override
        {
            stop();
            stopThread (2000);
            opened = false;
        }

        bool isOpen() override { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback == nullptr || ! opened)
                return;

            newCallback->audioDeviceAboutToStart (this);
            const std::lock_guard<std::mutex> lock (callbackLock);
            callback = newCallback;
        }

        void stop() override
        {
            juce::AudioIODeviceCallback* old = nullptr;
            {
                const std::lock_guard<std::mutex> lock (callbackLock);
                std::swap (old, callback);
            }
            if (old != nullptr)
                old->audioDeviceStopped();
        }

        bool isPlaying() override
        {
            const std::lock_guard<std::mutex> lock (callbackLock);
            return callback != nullptr;
        }

        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return NullAudioIODeviceType::blockSize; }
        double getCurrentSampleRate() override { return NullAudioIODeviceType::sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        void run() override
        {
            using clock = std::chrono::steady_clock;
            const auto period = std::chrono::duration_cast<clock::duration> (
                std::chrono::duration<double> (NullAudioIODeviceType::blockSize / NullAudioIODeviceType::sampleRate));
            auto due = clock::now() + period;

            while (! threadShouldExit())
            {
                std::this_thread::sleep_until (due);
                due += period;

                // Far behind (a stalled machine): catch up to now instead of
                // calling back in a burst.
                if (clock::now() > due + 4 * period)
                    due = clock::now() + period;

                renderBlock();
            }
        }

        void renderBlock()
        {
            buffer.clear();
            float* outputs[NullAudioIODeviceType::numOutputs] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
            const int active = activeOutputs.countNumberOfSetBits();
            {
                const std::lock_guard<std::mutex> lock (callbackLock);
                if (callback == nullptr)
                    return;
                callback->audioDeviceIOCallbackWithContext (nullptr, 0, outputs, std::max (0, active),
                                                            NullAudioIODeviceType::blockSize, {});
            }

            const std::lock_guard<std::mutex> lock (tapLock);
            if (currentTap)
                currentTap (buffer);
        }

        std::mutex callbackLock;
        juce::AudioIODeviceCallback* callback = nullptr;
        juce::AudioBuffer<float> buffer;
        juce::BigInteger activeOutputs;
        bool opened = false;
    };
}

NullAudioIODeviceType::NullAudioIODeviceType()
    : juce::AudioIODeviceType (typeName)
{
}

juce::StringArray NullAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    return { deviceName };
}

int NullAudioIODeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int NullAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return device != nullptr && device->getName() == deviceName ? 0 : -1;
}

juce::AudioIODevice* NullAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                           const juce::String& inputDeviceName)
{
    const bool ours = (outputDeviceName.isEmpty() || outputDeviceName == deviceName)
                      && (inputDeviceName.isEmpty() || inputDeviceName == deviceName);
    return ours ? new NullAudioIODevice() : nullptr;
}

NullAudioIODeviceType::ScopedTap::ScopedTap (Tap tap)
{
    const std::lock_guard<std::mutex> lock (tapLock);
    currentTap = std::move (tap);
}

NullAudioIODeviceType::ScopedTap::~ScopedTap()
{
    const std::lock_guard<std::mutex> lock (tapLock);
    currentTap = nullptr;
}

NullAudioIODeviceType::ScopedPreferred::ScopedPreferred() { ++preferredCount; }
NullAudioIODeviceType::ScopedPreferred::~ScopedPreferred() { --preferredCount; }

bool NullAudioIODeviceType::isPreferred()
{
    return preferredCount.load() > 0;
}
