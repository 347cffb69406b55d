// Opens the application log in the folder given as its argument, queues a
// few lines and then crashes, so the tests can read what the crash handler
// left in the log. The crash is a write through a null pointer ("fault",
// the default), or a stack overflow on the main thread ("overflow") or on
// one of our threads ("thread-overflow").
#include "app/AppConstants.h"
#include "app/AppLogFile.h"
#include "app/CrashHandler.h"
#include "foundation/DebugLog.h"
#include "foundation/LambdaThread.h"

#include <juce_events/juce_events.h>

#include <cstdio>

// Exported and not inlined, so its name shows in the backtrace.
__attribute__ ((noinline)) void mivuCrashChildFault (volatile int* target)
{
    *target = 1;
}

volatile bool keepRecursing = true;

// Each level keeps a frame of its own until the stack runs out.
__attribute__ ((noinline)) int mivuCrashChildRecurse (int depth)
{
    volatile char frame[512];
    frame[0] = (char) depth;
    return keepRecursing ? mivuCrashChildRecurse (depth + 1) + frame[0] : frame[0];
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: mivu_crash_child <log folder> [lines] [fault|overflow|thread-overflow]\n");
        return 2;
    }

    auto logger = AppLogFile::open (juce::File (argv[1]), AppConstants::ApplicationName,
                                    AppConstants::ApplicationVersion);
    CrashHandler::install();

    const int lines = argc > 2 ? juce::String (argv[2]).getIntValue() : 3;

    for (int i = 1; i <= lines; ++i)
        DebugLog ("CrashChild", "queued line " + juce::String (i));

    const juce::String mode = argc > 3 ? argv[3] : "fault";

    if (mode == "overflow")
    {
        mivuCrashChildRecurse (0);
    }
    else if (mode == "thread-overflow")
    {
        LambdaThread thread ("CrashChildThread");
        thread.function = [] { mivuCrashChildRecurse (0); };
        thread.startThread();
        juce::Thread::sleep (30000);
    }
    else
    {
        volatile int* nowhere = nullptr;
        mivuCrashChildFault (nowhere);
    }

    std::fprintf (stderr, "still alive after the fault\n");
    return 0;
}
