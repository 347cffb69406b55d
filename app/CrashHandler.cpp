#include "app/CrashHandler.h"
#include "foundation/QuorLogger.h"
#include "foundation/SignalStack.h"

#include <juce_core/juce_core.h>

#include <csignal>

namespace CrashHandler
{
    void install()
    {
        juce::SystemStats::setApplicationCrashHandler (&handleCrash);

        // JUCE installs its handler on the thread's own stack, where a stack
        // overflow leaves it no room: the same handler and flags, run on
        // the signal stack of the faulting thread.
        for (int signalNumber : { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS })
        {
            struct sigaction action {};
            if (sigaction (signalNumber, nullptr, &action) == 0)
            {
                action.sa_flags |= SA_ONSTACK;
                sigaction (signalNumber, &action, nullptr);
            }
        }

        SignalStack::ensureForThisThread();
    }

    void handleCrash (void*)
    {
        QuorLogger::flushProcessLog (true);

        // At most 128 frames, each line ended by "\r\n", written as one message.
        juce::StringArray report { juce::SystemStats::getStackBacktrace() };
        QuorLogger::writeLines (report, true);
    }
}
