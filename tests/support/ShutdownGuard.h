#pragma once

namespace mivutest
{
    // Bounds what a test process does after its last test. Once started, a
    // shutdown (JUCE's, the X display's, the static objects' at exit) that
    // has not ended within the guard is named on the output and the process
    // ends at once with the tests' own result, so a hang there never holds
    // the run. A guard against a hang, not a speed limit.
    namespace shutdownGuard
    {
        constexpr int guardSeconds = 20;

        void start (int testsResult);

        // Names the step that follows, for the guard's message.
        void step (const char* what);
    }
}
