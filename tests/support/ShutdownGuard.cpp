#include "tests/support/ShutdownGuard.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace mivutest::shutdownGuard
{
    namespace
    {
        std::atomic<const char*> current { "the end of the tests" };
    }

    void start (int testsResult)
    {
        // Detached: a process that ends in time takes the sleeping thread with it.
        std::thread ([testsResult]
        {
            std::this_thread::sleep_for (std::chrono::seconds (guardSeconds));
            std::fprintf (stderr, "hang guard: the test process did not end within %d s of its last test "
                          "(stuck in %s); it ends now with the tests' result\n", guardSeconds, current.load());
            std::fflush (stdout);
            std::fflush (stderr);
            _exit (testsResult);
        }).detach();
    }

    void step (const char* what)
    {
        current = what;
    }
}
