#include "foundation/DebugLog.h"
#include "foundation/QuorLogger.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <thread>

TEST (DebugLogFormat, PiecesAndMinimumWidths)
{
    struct Case { juce::int64 elapsed, delta; const char* expected; };
    const Case cases[] = {
        { 1234, 5, "[0000001234]+0005 [t:MessageManager] (Link) -> Open" },
        { 0, 0, "[0000000000]+0000 [t:MessageManager] (Link) -> Open" },
        { 10000000000LL, 12345, "[10000000000]+12345 [t:MessageManager] (Link) -> Open" },
    };

    for (auto& c : cases)
        EXPECT_EQ (DebugLogFormat::buildLine (c.elapsed, c.delta, "MessageManager", "Link", "Open"),
                   juce::String (c.expected));
}

TEST (DebugLogFormat, ThreadLabels)
{
    EXPECT_EQ (DebugLogFormat::currentThreadLabel(), "MessageManager");

    struct Named : juce::Thread
    {
        explicit Named (const juce::String& n) : juce::Thread (n) {}
        void run() override { label = DebugLogFormat::currentThreadLabel(); }
        juce::String label;
    };

    Named named ("SomeWorker");
    named.startThread();
    named.waitForThreadToExit (2000);
    EXPECT_EQ (named.label, "SomeWorker");

    Named unnamed ("");
    unnamed.startThread();
    unnamed.waitForThreadToExit (2000);

    juce::String plainLabel;
    std::thread plain ([&] { plainLabel = DebugLogFormat::currentThreadLabel(); });
    plain.join();

    for (auto& label : { unnamed.label, plainLabel })
    {
        EXPECT_GE (label.length(), 8) << label;
        EXPECT_TRUE (label.containsOnly ("0123456789abcdef")) << label;
    }
}

TEST (DebugLog, LinesReachInstalledLoggerInOrder)
{
    mivutest::LogCapture logger;

    for (int i = 0; i < 50; ++i)
        DebugLog ("OrderTest", "line " + juce::String (i));

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return logger.lines().size() >= 50; }, 3000));

    juce::StringArray ours;
    for (auto& l : logger.lines())
        if (l.contains ("(OrderTest) -> "))
            ours.add (l.fromFirstOccurrenceOf ("-> ", false, false));

    ASSERT_EQ (ours.size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (ours[i], "line " + juce::String (i));

    EXPECT_TRUE (logger.lines()[0].contains ("[t:MessageManager] (OrderTest) -> line 0"));
}

TEST (DebugLog, LinkVariantNamesTheCallingThread)
{
    mivutest::LogCapture logger;

    DebugLog ("link says hi");
    QuorLogger::flushProcessLog();

    auto id = (juce::int64) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId();
    auto lines = logger.lines();
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_TRUE (lines[lines.size() - 1].endsWith ("(QuorComm(" + juce::String (id) + ")) -> link says hi"));
}

TEST (DebugLog, ProcessLifetimeEdges)
{
    auto dir = juce::File::createTempFile ("logprobe");
    dir.createDirectory();
    auto out = dir.getChildFile ("out.txt");
    auto err = dir.getChildFile ("err.txt");

    auto command = juce::String ("\"") + MIVU_STATIC_LOG_PROBE + "\" >\"" + out.getFullPathName()
                 + "\" 2>\"" + err.getFullPathName() + "\"";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0);

    auto stdoutText = out.loadFileAsString();
    auto stderrText = err.loadFileAsString();
    dir.deleteRecursively();

    EXPECT_TRUE (stderrText.contains ("(Probe) -> before logger")) << stderrText;
    EXPECT_FALSE (stdoutText.contains ("before logger"));
    EXPECT_TRUE (stdoutText.contains ("LOGGER:")) << stdoutText;
    EXPECT_TRUE (stdoutText.contains ("(Probe) -> with logger"));
    EXPECT_FALSE (stderrText.contains ("with logger"));
    EXPECT_TRUE (stderrText.contains ("(Probe) -> at end of main"));
    EXPECT_TRUE (stderrText.contains ("(Probe) -> from static destructor")) << stderrText;
}
