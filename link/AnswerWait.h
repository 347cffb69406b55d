#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

// The hand-offs between the threads that carry one command and its answer
// each cost a wake-up of some tens of microseconds when the waiting thread
// blocks, several times the time the bytes take on the wire. For a short
// while after a frame that expects an answer has left (twice the answers'
// running average, 0.3 to 1 ms), the threads on the answer's path look for
// their work without blocking. After that window (a lost frame, the device
// busy) they go back to their blocking waits, and a device whose answers
// take longer than 1 ms is not waited for this way at all, so an idle or a
// slow link costs no processor time.
class AnswerWait
{
public:
    static constexpr double shortestWindowMs = 0.3;
    static constexpr double longestWindowMs = 1.0;

    static double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

    // A frame that expects an answer has just been written.
    void frameSent() noexcept { sentMs.store (nowMs(), std::memory_order_relaxed); }

    // An answer has arrived: its time since the last frame is kept as a
    // running average, which decides whether looking without blocking pays.
    void answerArrived() noexcept
    {
        const auto sent = sentMs.load (std::memory_order_relaxed);
        if (sent <= 0)
            return;

        const auto took = nowMs() - sent;
        const auto typical = typicalMs.load (std::memory_order_relaxed);
        typicalMs.store (typical < 0 ? took : typical * 0.75 + took * 0.25, std::memory_order_relaxed);
    }

    // True while the answer to the last frame may come any moment.
    bool isDue() const noexcept
    {
        const auto sent = sentMs.load (std::memory_order_relaxed);
        const auto typical = typicalMs.load (std::memory_order_relaxed);

        if (sent <= 0 || typical >= longestWindowMs)
            return false;

        return nowMs() - sent < juce::jlimit (shortestWindowMs, longestWindowMs, 2.0 * typical);
    }

    static void pause() noexcept { std::this_thread::yield(); }

private:
    std::atomic<double> sentMs { 0 };
    // Negative until the first answer.
    std::atomic<double> typicalMs { -1 };
};
