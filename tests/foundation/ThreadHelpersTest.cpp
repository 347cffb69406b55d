#include "foundation/LambdaHiResTimer.h"
#include "foundation/LambdaThread.h"
#include "foundation/SingaledThread.h"
#include "foundation/WatchdogTimer.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (LambdaThread, RunsUntilStoppedAndEndsAtOnceWithoutFunction)
{
    std::atomic<int> calls { 0 };
    {
        LambdaThread thread ("worker");
        thread.function = [&] { ++calls; juce::Thread::sleep (1); };
        thread.startThread();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return calls.load() > 5; }, 2000));
    }
    const int afterDestruction = calls.load();
    juce::Thread::sleep (20);
    EXPECT_EQ (calls.load(), afterDestruction);

    LambdaThread empty ("empty");
    empty.startThread();
    EXPECT_TRUE (empty.waitForThreadToExit (1000));
    empty.function = [&] { ++calls; };
    juce::Thread::sleep (20);
    EXPECT_EQ (calls.load(), afterDestruction);
}

TEST (SingaledThread, SignalsDuringARunCoalesceIntoOne)
{
    std::atomic<int> calls { 0 };
    juce::WaitableEvent started, release;

    SingaledThread thread ("signalled");
    thread.function = [&]
    {
        if (++calls == 1)
        {
            started.signal();
            release.wait (2000);
        }
    };
    thread.startThread();

    thread.wakeUp.signal();
    ASSERT_TRUE (started.wait (2000));
    thread.wakeUp.signal();
    thread.wakeUp.signal();
    thread.wakeUp.signal();
    release.signal();

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return calls.load() == 2; }, 2000));
    mivutest::pumpFor (100);
    EXPECT_EQ (calls.load(), 2);
}

TEST (SingaledThread, DestroyedWhileWaitingDoesNotCall)
{
    std::atomic<int> calls { 0 };
    {
        SingaledThread thread ("idle");
        thread.function = [&] { ++calls; };
        thread.startThread();
        juce::Thread::sleep (50);
    }
    EXPECT_EQ (calls.load(), 0);
}

TEST (LambdaHiResTimer, TicksOnItsThreadAndWithoutFunctionDoesNothing)
{
    LambdaHiResTimer idle ("idle");
    idle.startTimer (5);
    juce::Thread::sleep (30);
    idle.stopTimer();

    std::atomic<int> ticks { 0 };
    juce::String threadName;
    LambdaHiResTimer timer ("ticker");
    timer.function = [&] { if (ticks++ == 0) threadName = juce::Thread::getCurrentThread()->getThreadName(); };
    timer.startTimer (5);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ticks.load() >= 3; }, 2000));
    timer.stopTimer();
    EXPECT_EQ (threadName, "HighResolutionTimerThread");
    EXPECT_EQ (timer.getName(), "ticker");
}

TEST (WatchdogTimer, FiresOnceAfterItsPeriod)
{
    WatchdogTimer watchdog;
    EXPECT_TRUE (watchdog.timedOut.load());

    watchdog.timedOut = false;
    watchdog.startTimer (100);
    mivutest::pumpFor (40);
    EXPECT_FALSE (watchdog.timedOut.load());

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return watchdog.timedOut.load(); }, 2000));
    EXPECT_FALSE (watchdog.isTimerRunning());

    watchdog.timedOut = false;
    watchdog.startTimer (50);
    watchdog.stopTimer();
    mivutest::pumpFor (120);
    EXPECT_FALSE (watchdog.timedOut.load());
}

TEST (WatchdogTimer, ALimitStartedOffTheMessageThreadNeverEndsEarly)
{
    // The engine starts its limits from its own threads, often just after the
    // last limit ran out. The framework's timer thread counts the time since
    // its last pass against a timer added meanwhile, so a plain start could
    // end up to its longest wait (100 ms) early.
    WatchdogTimer watchdog;
    constexpr int limitMs = 300;

    for (const int pauseMs : { 20, 60, 90 })
    {
        SCOPED_TRACE (pauseMs);
        watchdog.timedOut = false;
        watchdog.startLimit (limitMs);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return watchdog.timedOut.load(); }, 3000));

        mivutest::pumpFor (pauseMs);

        std::atomic<double> startedMs { 0 };
        std::thread starter ([&]
        {
            watchdog.timedOut = false;
            startedMs = juce::Time::getMillisecondCounterHiRes();
            watchdog.startLimit (limitMs);
        });
        starter.join();

        ASSERT_TRUE (mivutest::pumpUntil ([&] { return watchdog.timedOut.load(); }, 3000));
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - startedMs.load(), limitMs - 1.0);
    }
}
