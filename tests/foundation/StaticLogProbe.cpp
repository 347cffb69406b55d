// Logs at the edges of the process's life; the log tests read what it prints.
#include "foundation/DebugLog.h"
#include "foundation/QuorLogger.h"

#include <juce_events/juce_events.h>
#include <cstdio>

namespace
{
    struct LogsWhenDestroyed
    {
        ~LogsWhenDestroyed() { DebugLog ("Probe", "from static destructor"); }
    } logsWhenDestroyed;

    struct StdoutLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            std::printf ("LOGGER:%s\n", message.toRawUTF8());
            std::fflush (stdout);
        }
    };
}

int main()
{
    DebugLog ("Probe", "before logger");
    juce::Thread::sleep (300);

    StdoutLogger logger;
    QuorLogger::setCurrentLogger (&logger);
    DebugLog ("Probe", "with logger");
    juce::Thread::sleep (300);
    QuorLogger::setCurrentLogger (nullptr);

    DebugLog ("Probe", "at end of main");
    return 0;
}
