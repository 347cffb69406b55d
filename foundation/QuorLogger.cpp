#include "foundation/QuorLogger.h"

#include <cstdio>
#include <mutex>

namespace
{
    // Held while lines go out and while the current logger is replaced, so a
    // logger is never removed (and destroyed) under a line being written.
    // std::mutex has a trivial destructor: usable until the process ends.
    std::mutex outputMutex;

    void writeToStderr (const juce::String& line)
    {
        std::fputs (line.toRawUTF8(), stderr);
        std::fputc ('\n', stderr);
        std::fflush (stderr);
    }

    // The crash path may not wait for ever: the crashing thread itself may
    // hold the lock. Another thread holds it only for a batch, so a short
    // wait nearly always wins.
    template <typename TryLock>
    bool tryForAWhile (TryLock&& tryLock)
    {
        for (int attempt = 0; attempt < 250; ++attempt)
        {
            if (tryLock())
                return true;

            juce::Thread::sleep (1);
        }

        return false;
    }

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
                writeToStderr (line);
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
    bool first;
    {
        const juce::ScopedLock sl (lock);
        first = filling->isEmpty();
        filling->add (line);
    }

    // The writer sleeps while there is nothing to write; the first line of
    // a batch wakes it.
    if (first)
        notify();
}

void QuorLogger::writeLines (juce::StringArray& lines, bool giveUpIfBusy)
{
    std::unique_lock<std::mutex> l (outputMutex, std::defer_lock);

    if (! giveUpIfBusy)
    {
        l.lock();
        writeLocked (lines);
    }
    else if (tryForAWhile ([&l] { return l.try_lock(); }))
    {
        writeLocked (lines);
    }
    else
    {
        // Better on standard error than lost.
        for (auto& line : lines)
            writeToStderr (line);
    }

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
        wait (-1);

        // Lines of the next 100 ms go out together.
        if (! threadShouldExit())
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
    if (tryForAWhile ([this] { return lock.tryEnter(); }))
    {
        writeLines (*filling, true);
        lock.exit();
    }
}
