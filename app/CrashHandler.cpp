#include "app/CrashHandler.h"
#include "foundation/QuorLogger.h"

#include <juce_core/juce_core.h>

namespace CrashHandler
{
    void install()
    {
        juce::SystemStats::setApplicationCrashHandler (&handleCrash);
    }

    void handleCrash (void*)
    {
        QuorLogger::flushProcessLog (true);

        // At most 128 frames, each line ended by "\r\n", written as one message.
        juce::StringArray report { juce::SystemStats::getStackBacktrace() };
        QuorLogger::writeLines (report, true);
    }
}
