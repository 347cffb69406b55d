#include "tests/support/PumpUntil.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace mivutest
{
    bool pumpUntilOrFor (const std::function<bool()>& condition, int milliseconds)
    {
        auto* mm = juce::MessageManager::getInstance();
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        while (! condition())
        {
            const auto left = end - juce::Time::getMillisecondCounterHiRes();
            if (left <= 0)
                return condition();

            mm->runDispatchLoopUntil (juce::jlimit (1, 10, (int) left));
        }

        return true;
    }

    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs, const char* file, int line)
    {
        const int limit = hangGuardMs (timeoutMs);
        if (pumpUntilOrFor (condition, limit))
            return true;

        reportTimeOutGuard (file, line, limit);
        return false;
    }

    void pumpFor (int milliseconds)
    {
        pumpUntilOrFor ([] { return false; }, milliseconds);
    }

    void reportTimeOutGuard (const char* file, int line, int limitMs)
    {
        std::printf ("%s:%d: time-out guard: the condition waited for did not hold within %d ms "
                     "(a guard against a hang, not a speed limit)\n", file, line, limitMs);
        std::fflush (stdout);
    }
}
