#include "foundation/WatchdogTimer.h"

#include <cmath>

WatchdogTimer::~WatchdogTimer()
{
    stopTimer();
}

void WatchdogTimer::startLimit (int periodMs)
{
    deadlineMs = juce::Time::getMillisecondCounterHiRes() + periodMs;
    startTimer (periodMs);
}

void WatchdogTimer::timerCallback()
{
    // A timer added off the message thread can be called early: the time the
    // timer thread slept before it was added is counted against it.
    const auto remaining = deadlineMs.load() - juce::Time::getMillisecondCounterHiRes();

    if (deadlineMs.load() > 0 && remaining > 0)
    {
        startTimer (juce::jmax (1, (int) std::ceil (remaining)));
        return;
    }

    deadlineMs = 0;
    timedOut = true;
    stopTimer();
}
