#include "foundation/LambdaHiResTimer.h"

LambdaHiResTimer::LambdaHiResTimer (const juce::String& timerName) : name (timerName) {}

LambdaHiResTimer::~LambdaHiResTimer()
{
    // Stop before the function goes, so no tick can see it half destroyed.
    stopTimer();
    function = nullptr;
}

void LambdaHiResTimer::hiResTimerCallback()
{
    if (function)
        function();
}
