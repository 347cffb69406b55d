#include "tests/support/PumpUntil.h"

#include <juce_events/juce_events.h>

namespace mivutest
{
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        auto* mm = juce::MessageManager::getInstance();
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! condition())
        {
            const auto left = end - juce::Time::getMillisecondCounterHiRes();
            if (left <= 0)
                return condition();

            mm->runDispatchLoopUntil (juce::jlimit (1, 10, (int) left));
        }

        return true;
    }

    void pumpFor (int milliseconds)
    {
        pumpUntil ([] { return false; }, milliseconds);
    }
}
