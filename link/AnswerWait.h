#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

// The hand-offs between the threads that carry one command and its answer
// each cost a wake-up of some tens of microseconds when the waiting thread
// blocks, several times the time the bytes take on the wire. For a short
// while after a frame that expects an answer has left, the threads on the
// answer's path look for their work without blocking; after that window (a
// slow device, a lost frame) they go back to their blocking waits, so an idle
// or silent link costs no processor time.
namespace AnswerWait
{
    constexpr double windowMs = 0.3;

    inline double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

    // sentMs: hi-res milliseconds of the frame's write, 0 for none in flight.
    inline bool isDue (const std::atomic<double>& sentMs) noexcept
    {
        const auto sent = sentMs.load (std::memory_order_relaxed);
        return sent > 0 && nowMs() - sent < windowMs;
    }

    inline void pause() noexcept { std::this_thread::yield(); }
}
