#pragma once

// On a fatal signal: the log lines still queued and a stack backtrace go to
// the log, then JUCE kills the process. Frames carry function names only in
// executables linked with exported symbols (ENABLE_EXPORTS).
namespace CrashHandler
{
    // Registers handleCrash with juce::SystemStats for SIGFPE, SIGILL,
    // SIGSEGV, SIGBUS, SIGABRT and SIGSYS, run on the faulting thread's
    // signal stack (SignalStack), so a stack overflow is reported too. Gives
    // the calling thread its signal stack.
    void install();

    // The registered handler; the argument (the signal number) is not used.
    void handleCrash (void* signalNumber);
}
