#include "foundation/WatchdogTimer.h"

WatchdogTimer::~WatchdogTimer()
{
    stopTimer();
}

void WatchdogTimer::timerCallback()
{
    timedOut = true;
    stopTimer();
}
