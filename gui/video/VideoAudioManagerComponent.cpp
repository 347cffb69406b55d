#include "gui/video/VideoAudioManagerComponent.h"

#include "foundation/DebugLog.h"
#include "platform/NullAudioIODeviceType.h"

namespace
{
    constexpr int jobPollMs = 10;
    // Longer than a stop job can take (1 s): JUCE kills a thread that
    // outlasts its stop wait.
    constexpr int jobThreadStopMs = 1500;
}

VideoAudioManagerComponent::VideoAudioManagerComponent()
    : juce::AudioAppComponent (videoDeviceManager),
      juce::Thread ("TransportSourceStopThread")
{
    if (openOutputDevice())
        setAudioChannels (0, 2);

    startThread();
}

VideoAudioManagerComponent::~VideoAudioManagerComponent()
{
    signalThreadShouldExit();
    stopThread (jobThreadStopMs);

    shutdownAudio();
    deviceManager.closeAudioDevice();

    singletonHolder.clear (this);
}

bool VideoAudioManagerComponent::openOutputDevice()
{
    if (! NullAudioIODeviceType::isPreferred())
    {
        const auto error = deviceManager.initialise (0, 2, nullptr, true);
        if (error.isEmpty() && deviceManager.getCurrentAudioDevice() != nullptr)
            return true;

        DebugLog ("VideoAudioManagerComponent", "no audio output device ("
                  + (error.isNotEmpty() ? error : juce::String ("none found"))
                  + "), video sound goes to the null output");
    }

    deviceManager.addAudioDeviceType (std::make_unique<NullAudioIODeviceType>());
    deviceManager.setCurrentAudioDeviceType (NullAudioIODeviceType::typeName, true);
    const auto error = deviceManager.initialise (0, 2, nullptr, true);

    if (error.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr)
    {
        DebugLog ("VideoAudioManagerComponent", "cannot open the null output: " + error);
        return false;
    }

    return true;
}

void VideoAudioManagerComponent::registerPlayer (juce::Component* player, PrepareCallback prepare,
                                                 RenderCallback render, ReleaseCallback release)
{
    const juce::ScopedLock sl (callbackLock);
    if (prepare)
        prepare (lastSamplesPerBlock, lastSampleRate);

    prepareCallbacks.add (std::move (prepare));
    releaseCallbacks.add (std::move (release));
    players.add (player);
    renderCallbacks.add (std::move (render));
}

void VideoAudioManagerComponent::removePlayer (juce::Component* player)
{
    const juce::ScopedLock sl (callbackLock);
    const int index = players.indexOf (player);
    if (index < 0)
        return;

    renderCallbacks.remove (index);
    prepareCallbacks.remove (index);
    releaseCallbacks.remove (index);
    players.remove (index);
}

void VideoAudioManagerComponent::addJob (Job job)
{
    const juce::ScopedLock sl (queueLock);
    jobs.push_back (std::move (job));
}

int VideoAudioManagerComponent::getNumPlayers() const
{
    const juce::ScopedLock sl (callbackLock);
    return players.size();
}

int VideoAudioManagerComponent::getLastSamplesPerBlock() const
{
    const juce::ScopedLock sl (callbackLock);
    return lastSamplesPerBlock;
}

double VideoAudioManagerComponent::getLastSampleRate() const
{
    const juce::ScopedLock sl (callbackLock);
    return lastSampleRate;
}

void VideoAudioManagerComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock sl (callbackLock);
    lastSamplesPerBlock = samplesPerBlockExpected;
    lastSampleRate = sampleRate;

    for (auto& prepare : prepareCallbacks)
        if (prepare)
            prepare (samplesPerBlockExpected, sampleRate);
}

void VideoAudioManagerComponent::releaseResources()
{
    const juce::ScopedLock sl (callbackLock);
    for (auto& release : releaseCallbacks)
        if (release)
            release();
}

void VideoAudioManagerComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // A registration or removal holds the lock: this block stays silent
    // rather than wait.
    const juce::ScopedTryLock stl (callbackLock);
    if (! stl.isLocked())
        return;

    for (auto& render : renderCallbacks)
        if (render)
            render (*info.buffer);
}

void VideoAudioManagerComponent::run()
{
    while (! threadShouldExit())
    {
        for (;;)
        {
            Job job;
            {
                const juce::ScopedLock sl (queueLock);
                if (jobs.empty())
                    break;
                job = std::move (jobs.front());
                jobs.pop_front();
            }

            if (job)
                job();

            if (threadShouldExit())
                return;
        }

        wait (jobPollMs);
    }
}
