#include "link/AnswerWait.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    void sleepAtLeastMs (double ms)
    {
        const auto until = AnswerWait::nowMs() + ms;
        while (AnswerWait::nowMs() < until)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

// Threads may look for an answer without blocking only for a short while
// after its frame, and never for a device that answers slowly.
TEST (AnswerWait, LooksForAnAnswerOnlyBrieflyAndNeverForASlowDevice)
{
    AnswerWait wait;
    EXPECT_FALSE (wait.isDue()) << "no frame yet";

    // Past the longest window the answer is waited for by blocking again.
    wait.frameSent();
    sleepAtLeastMs (AnswerWait::longestWindowMs + 0.1);
    EXPECT_FALSE (wait.isDue());

    // A device whose answers take longer than the longest window: right
    // after the next frame there is nothing to gain by not blocking.
    for (int i = 0; i < 3; ++i)
    {
        wait.frameSent();
        sleepAtLeastMs (2 * AnswerWait::longestWindowMs);
        wait.answerArrived();
    }
    wait.frameSent();
    EXPECT_FALSE (wait.isDue());
}
