#include "foundation/DebugLog.h"
#include "foundation/QuorLogger.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
    // Trivially destructible state: valid from constant initialisation until
    // the very end of the process, so it may be read at any time.
    std::atomic<juce::int64> startTime { 0 };
    std::atomic<juce::int64> lastTime { 0 };
    std::atomic<QuorLogger*> writer { nullptr };
    std::atomic<bool> writerGone { false };
    std::atomic<int> writerUsers { 0 };

    juce::int64 wallClockMs()
    {
        return juce::Time::currentTimeMillis();
    }

    // Owns the writer. Built on first use (so before any line, even one from
    // another translation unit's static initialiser) and destroyed at exit,
    // after which lines are written to standard error directly.
    struct WriterLifetime
    {
        WriterLifetime()
        {
            // Builds JUCE's current-thread registry before this object, so it
            // outlives the writer and thread labels stay safe until then.
            juce::ignoreUnused (juce::Thread::getCurrentThread());

            auto now = wallClockMs();
            startTime = now;
            lastTime = now;
            auto* w = new QuorLogger();
            w->startThread (juce::Thread::Priority::normal);
            writer = w;
        }

        ~WriterLifetime()
        {
            writerGone = true;

            // Let loggers that already hold the writer finish their append.
            for (int i = 0; writerUsers.load() > 0 && i < 5000; ++i)
                std::this_thread::yield();

            auto* w = writer.exchange (nullptr);
            if (w != nullptr)
            {
                w->flush();
                w->stopThread (5000);
                delete w;
            }
        }
    };

    void ensureWriter()
    {
        static WriterLifetime lifetime;
        juce::ignoreUnused (lifetime);
    }

    // Built while static constants are built, so the writer runs before main.
    struct StartAtStaticInit
    {
        StartAtStaticInit() { ensureWriter(); }
    } startAtStaticInit;

    void writeToStderr (const juce::String& line)
    {
        std::fputs (line.toRawUTF8(), stderr);
        std::fputc ('\n', stderr);
        std::fflush (stderr);
    }
}

namespace DebugLogFormat
{
    juce::String buildLine (juce::int64 elapsedMs, juce::int64 deltaMs, const juce::String& threadLabel,
                            const juce::String& source, const juce::String& message)
    {
        return "[" + juce::String (elapsedMs).paddedLeft ('0', 10) + "]+"
             + juce::String (deltaMs).paddedLeft ('0', 4)
             + " [t:" + threadLabel + "]"
             + " (" + source + ") -> " + message;
    }

    juce::String currentThreadLabel()
    {
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            if (mm->isThisTheMessageThread())
                return "MessageManager";

        // Once the writer is gone JUCE's thread registry may be gone too.
        if (! writerGone.load())
            if (auto* thread = juce::Thread::getCurrentThread())
                if (thread->getThreadName().isNotEmpty())
                    return thread->getThreadName();

        auto id = (juce::uint64) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId();
        return juce::String::toHexString ((juce::int64) id).paddedLeft ('0', 8);
    }
}

void DebugLog (juce::String source, juce::String message)
{
    if (! writerGone.load())
        ensureWriter();

    auto now = wallClockMs();
    auto line = DebugLogFormat::buildLine (now - startTime.load(), now - lastTime.load(),
                                           DebugLogFormat::currentThreadLabel(), source, message);

    ++writerUsers;
    auto* w = writerGone.load() ? nullptr : writer.load();
    if (w != nullptr)
        w->append (line);
    --writerUsers;

    if (w == nullptr)
        writeToStderr (line);

    lastTime = now;
}

void DebugLog (juce::String message)
{
    auto id = (juce::uint64) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId();
    DebugLog ("QuorComm(" + juce::String ((juce::int64) id) + ")", message);
}

void QuorLogger::flushProcessLog (bool fromCrashHandler)
{
    ++writerUsers;
    if (auto* w = writerGone.load() ? nullptr : writer.load())
    {
        if (fromCrashHandler)
            w->flushFromCrashHandler();
        else
            w->flush();
    }
    --writerUsers;
}
