#pragma once

#include <juce_core/juce_core.h>

// The process's one log writer. Lines queued by DebugLog are written in
// batches, at most 100 ms after the first line of a batch, to the current
// juce::Logger, or to standard error while none is set. With nothing to
// write the writer sleeps until a line comes.
class QuorLogger : public juce::Thread
{
public:
    QuorLogger();
    ~QuorLogger() override;

    void run() override;

    void append (const juce::String& line);

    // Writes out and empties the buffer being filled.
    void flush();

    // For a crash handler: like flush, but waits for the locks only a
    // quarter of a second, since the crashing thread may hold them.
    void flushFromCrashHandler();

    // Safe at any time, including after the writer is gone (then a no-op).
    static void flushProcessLog (bool fromCrashHandler = false);

    // Installs or removes (nullptr) the current juce::Logger. Use this rather
    // than juce::Logger::setCurrentLogger: it waits for a batch being written,
    // so the old logger can be destroyed as soon as it returns.
    static void setCurrentLogger (juce::Logger* newLogger);

    // Writes the lines out and empties the array. With giveUpIfBusy the
    // lines go to standard error when the logger stays busy for a quarter
    // of a second.
    static void writeLines (juce::StringArray& lines, bool giveUpIfBusy = false);

private:
    juce::CriticalSection lock;
    juce::StringArray buffers[2];
    juce::StringArray* filling = &buffers[0];

    JUCE_DECLARE_NON_COPYABLE (QuorLogger)
};
