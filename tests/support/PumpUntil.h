#pragma once

#include <functional>

namespace mivutest
{
    // A wait for a condition that must come is only a guard against a hang:
    // it lasts at least this long, however short the limit its caller gives,
    // since a busy machine can be many times slower than a quiet one.
    constexpr int minimumHangGuardMs = 30000;

    // Runs the message loop until the condition holds or the time limit
    // (at least minimumHangGuardMs) passes. Returns the condition's final
    // value; when the limit passed, a line says that this time-out guard
    // fired and where it was called.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs,
                    const char* file = __builtin_FILE(), int line = __builtin_LINE());

    // For a condition that may rightly not come (an optional prompt, a look
    // before a retry): runs the loop until it holds or `milliseconds` pass,
    // with no floor and no note.
    bool pumpUntilOrFor (const std::function<bool()>& condition, int milliseconds);

    // Runs the message loop for the given time.
    void pumpFor (int milliseconds);

    // The limit a guarded wait of `timeoutMs` really has.
    constexpr int hangGuardMs (int timeoutMs) { return timeoutMs > minimumHangGuardMs ? timeoutMs : minimumHangGuardMs; }

    // The note of a time-out guard that fired, on the test's output.
    void reportTimeOutGuard (const char* file, int line, int limitMs);
}
