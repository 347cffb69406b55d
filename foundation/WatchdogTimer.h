#pragma once

#include <juce_events/juce_events.h>
#include <atomic>

// One-shot time limit: sets timedOut when the period passes, then stops.
// The owner clears timedOut before starting it.
class WatchdogTimer : public juce::Timer
{
public:
    WatchdogTimer() = default;
    ~WatchdogTimer() override;

    // Starts the limit from any thread; timedOut is never set before the
    // period has passed, however the framework's timer thread counts.
    void startLimit (int periodMs);

    void timerCallback() override;

    std::atomic<bool> timedOut { true };

private:
    // Hi-res milliseconds at which the limit started with startLimit runs
    // out; 0 for a plain startTimer.
    std::atomic<double> deadlineMs { 0 };

    JUCE_DECLARE_NON_COPYABLE (WatchdogTimer)
};
