#include "platform/video/MediaEngine.h"
#include "platform/video/MediaClip.h"

#include <algorithm>

namespace
{
    constexpr int frameCheckIntervalMs = 15;
    constexpr int readerStopTimeoutMs = 4000;
}

MediaEngine::MediaEngine()
{
    readerThread.startThread();
    startTimer (frameCheckIntervalMs);
}

MediaEngine::~MediaEngine()
{
    stopTimer();
    readerThread.stopThread (readerStopTimeoutMs);

    juce::Array<MediaClip*> remaining;
    {
        const juce::ScopedLock sl (clipsLock);
        remaining.swapWith (clips);
    }

    for (auto* clip : remaining)
        clip->engineGone();

    managed.clear();
}

void MediaEngine::manageLifeTime (std::shared_ptr<MediaClip> clip)
{
    if (clip != nullptr && std::find (managed.begin(), managed.end(), clip) == managed.end())
        managed.push_back (std::move (clip));
}

int MediaEngine::getNumManagedClips() const
{
    return (int) managed.size();
}

void MediaEngine::attach (MediaClip& clip)
{
    {
        const juce::ScopedLock sl (clipsLock);
        clips.addIfNotAlreadyThere (&clip);
    }
    readerThread.addTimeSliceClient (&clip);
}

void MediaEngine::detach (MediaClip& clip)
{
    // Waits for a slice the clip is running.
    readerThread.removeTimeSliceClient (&clip);
    const juce::ScopedLock sl (clipsLock);
    clips.removeFirstMatchingValue (&clip);
}

void MediaEngine::timerCallback()
{
    // Only the engine holds these now.
    managed.erase (std::remove_if (managed.begin(), managed.end(),
                                   [] (const auto& clip) { return clip.use_count() == 1; }),
                   managed.end());

    juce::Array<MediaClip*> current;
    {
        const juce::ScopedLock sl (clipsLock);
        current = clips;
    }

    for (auto* clip : current)
    {
        const juce::ScopedLock sl (clipsLock);
        if (clips.contains (clip))
            clip->notifyIfFrameChanged();
    }
}
