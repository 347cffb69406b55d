#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

class MediaClip;

// Runs the decoding of its clips on a reader thread, tells their listeners on
// the message thread when a new frame is due, and keeps clips alive that were
// handed to it. Create and destroy it on the message thread; clips made on it
// may outlive it (they stop decoding then).
class MediaEngine : private juce::Timer
{
public:
    MediaEngine();
    ~MediaEngine() override;

    // Keeps the clip alive until no one else holds it (checked on the timer)
    // or the engine goes.
    void manageLifeTime (std::shared_ptr<MediaClip> clip);

    int getNumManagedClips() const;

private:
    friend class MediaClip;

    void attach (MediaClip& clip);
    void detach (MediaClip& clip);

    void timerCallback() override;

    juce::TimeSliceThread readerThread { "MediaReader" };
    juce::CriticalSection clipsLock;
    juce::Array<MediaClip*> clips;
    std::vector<std::shared_ptr<MediaClip>> managed;

    JUCE_DECLARE_NON_COPYABLE (MediaEngine)
};
