#pragma once

// A stack of its own for fatal-signal handlers, one per thread. A thread
// that overflows its stack leaves no room there for the handler that should
// report it; with this the handler runs (handlers installed with
// SA_ONSTACK) and the report reaches the log.
namespace SignalStack
{
    // Gives the calling thread its signal stack, once; freed when the
    // thread ends. Our long-lived threads call it as they start.
    void ensureForThisThread();

    // The size of each stack: room for the crash handler's log writes and
    // its symbolised backtrace.
    constexpr unsigned long sizeInBytes = 512 * 1024;
}
