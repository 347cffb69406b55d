// Opens the application log in the folder given as its argument, queues a
// few lines and then crashes, so the tests can read what the crash handler
// left in the log.
#include "app/AppConstants.h"
#include "app/AppLogFile.h"
#include "app/CrashHandler.h"
#include "foundation/DebugLog.h"

#include <juce_events/juce_events.h>

#include <cstdio>

// Exported and not inlined, so its name shows in the backtrace.
__attribute__ ((noinline)) void mivuCrashChildFault (volatile int* target)
{
    *target = 1;
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: mivu_crash_child <log folder> [lines]\n");
        return 2;
    }

    auto logger = AppLogFile::open (juce::File (argv[1]), AppConstants::ApplicationName,
                                    AppConstants::ApplicationVersion);
    CrashHandler::install();

    const int lines = argc > 2 ? juce::String (argv[2]).getIntValue() : 3;

    for (int i = 1; i <= lines; ++i)
        DebugLog ("CrashChild", "queued line " + juce::String (i));

    volatile int* nowhere = nullptr;
    mivuCrashChildFault (nowhere);

    std::fprintf (stderr, "still alive after the fault\n");
    return 0;
}
