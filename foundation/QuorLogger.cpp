#include "foundation/QuorLogger.h"

#include <cstdio>
#include <mutex>

namespace
{
    // Held while lines go out and while the current logger is replaced, so a
    // logger is never removed (and destroyed) under a line being written.
    // std::mutex has a trivial destructor: usable until the process ends.
    std::mutex outputMutex;

    void writeLocked (juce::StringArray& lines)
    {
        for (auto& line : lines)
        {
            // writeToLog hands the line to the current logger's logMessage.
            if (juce::Logger::getCurrentLogger() != nullptr)
            {
                juce::Logger::writeToLog (line);
            }
            else
            {
                std::fputs (line.toRawUTF8(), stderr);
                std::fputc ('\n', stderr);
                std::fflush (stderr);
            }
        }
    }
}

QuorLogger::QuorLogger() : juce::Thread ("QuorLogger") {}

QuorLogger::~QuorLogger()
{
    flush();
    stopThread (5000);
}

void QuorLogger::append (const juce::String& line)
{
    const juce::ScopedLock sl (lock);
    filling->add (line);
}

void QuorLogger::writeLines (juce::StringArray& lines, bool giveUpIfBusy)
{
    std::unique_lock<std::mutex> l (outputMutex, std::defer_lock);

    if (giveUpIfBusy ? l.try_lock() : (l.lock(), true))
        writeLocked (lines);

    lines.clear();
    lines.minimiseStorageOverheads();
}

void QuorLogger::setCurrentLogger (juce::Logger* newLogger)
{
    const std::lock_guard<std::mutex> l (outputMutex);
    juce::Logger::setCurrentLogger (newLogger);
}

void QuorLogger::run()
{
    while (! threadShouldExit())
    {
        juce::Thread::sleep (100);

        juce::StringArray* taken;
        {
            const juce::ScopedLock sl (lock);
            taken = filling;
            filling = (filling == &buffers[0]) ? &buffers[1] : &buffers[0];
        }

        writeLines (*taken);
    }
}

void QuorLogger::flush()
{
    const juce::ScopedLock sl (lock);
    writeLines (*filling);
}

void QuorLogger::flushFromCrashHandler()
{
    const juce::ScopedTryLock sl (lock);
    if (sl.isLocked())
        writeLines (*filling, true);
}
