#pragma once

#include <juce_core/juce_core.h>

// Formats a time-stamped, thread-tagged line at once and queues it for the
// log writer thread. Callable from any thread at any point of the process's
// life, static initialisation and destruction included; never blocks on I/O.
void DebugLog (juce::String source, juce::String message);

// Link-code variant: the source is "QuorComm(" + calling thread id + ")".
void DebugLog (juce::String message);

namespace DebugLogFormat
{
    // Builds one log line (no line ending) from its pieces.
    juce::String buildLine (juce::int64 elapsedMs, juce::int64 deltaMs,
                            const juce::String& threadLabel,
                            const juce::String& source, const juce::String& message);

    // "MessageManager", the juce::Thread's name, or the hex thread id.
    juce::String currentThreadLabel();
}
