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

    void timerCallback() override;

    std::atomic<bool> timedOut { true };

private:
    JUCE_DECLARE_NON_COPYABLE (WatchdogTimer)
};
