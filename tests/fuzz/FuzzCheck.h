#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property aborts, so libFuzzer keeps the input as a crash artifact.
#define FUZZ_CHECK(condition)                                                          \
    do                                                                                 \
    {                                                                                  \
        if (! (condition))                                                             \
        {                                                                              \
            std::fprintf (stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, \
                          #condition);                                                 \
            std::abort();                                                              \
        }                                                                              \
    } while (false)

// Wall-clock limits in the targets only guard against a hang: a minute is
// far beyond any input's run, even sanitised on a busy machine, and stays
// below libFuzzer's own per-input limit (scripts/fuzz), so this message is
// the one a hang leaves.
constexpr unsigned fuzzHangGuardMs = 60000;

#define FUZZ_HANG_GUARD(withinTime, what)                                                           \
    do                                                                                              \
    {                                                                                               \
        if (! (withinTime))                                                                         \
        {                                                                                           \
            std::fprintf (stderr, "%s:%d: hang guard: %s did not end within %u s (a guard against " \
                          "a hang, not a speed limit)\n", __FILE__, __LINE__, what,                  \
                          fuzzHangGuardMs / 1000);                                                  \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)
