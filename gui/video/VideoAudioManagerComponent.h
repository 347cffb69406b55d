#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <deque>
#include <functional>

namespace videoaudio
{
    // Built before the component's base so that the base can be handed it.
    struct DeviceManagerHolder
    {
        juce::AudioDeviceManager videoDeviceManager;
    };
}

// The one audio output of all video players. Each registered player adds its
// sound into every block; jobs that must not run on the audio thread (a
// transport's stop) run on "TransportSourceStopThread". A process-wide
// singleton, created on first use and deleted at shut-down.
class VideoAudioManagerComponent : private videoaudio::DeviceManagerHolder,
                                   public juce::AudioAppComponent,
                                   public juce::DeletedAtShutdown,
                                   public juce::Thread
{
public:
    using PrepareCallback = std::function<void (int samplesPerBlock, double sampleRate)>;
    using RenderCallback = std::function<void (juce::AudioBuffer<float>& output)>;
    using ReleaseCallback = std::function<void()>;
    using Job = std::function<void()>;

    static inline juce::SingletonHolder<VideoAudioManagerComponent, juce::CriticalSection, true> singletonHolder;

    VideoAudioManagerComponent();
    ~VideoAudioManagerComponent() override;

    // Under the callback lock: calls prepare at once with the last settings,
    // then appends the player's entries to the four lists.
    void registerPlayer (juce::Component* player, PrepareCallback prepare,
                         RenderCallback render, ReleaseCallback release);

    // Under the callback lock: removes the player's entries. No render of
    // the player runs once this returns.
    void removePlayer (juce::Component* player);

    // Queues a job for the stop thread, in order of arrival. Any thread.
    void addJob (Job job);

    int getNumPlayers() const;
    int getLastSamplesPerBlock() const;
    double getLastSampleRate() const;

    // The device in use, or nullptr when none could be opened.
    juce::AudioIODevice* getCurrentDevice() { return deviceManager.getCurrentAudioDevice(); }

    juce::CriticalSection& getCallbackLock() noexcept { return callbackLock; }

    // juce::AudioSource
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void run() override;

private:
    bool openOutputDevice();

    std::deque<Job> jobs;
    juce::CriticalSection queueLock;
    juce::CriticalSection callbackLock;
    juce::Array<PrepareCallback> prepareCallbacks;
    juce::Array<RenderCallback> renderCallbacks;
    juce::Array<ReleaseCallback> releaseCallbacks;
    juce::Array<juce::Component*> players;
    int lastSamplesPerBlock = 0;
    double lastSampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (VideoAudioManagerComponent)
};
