#include "app/AppConstants.h"
#include "app/AppLogFile.h"
#include "foundation/DebugLog.h"
#include "tests/app/TempFolder.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    const juce::String crlf ("\r\n");
    const juce::String stars = juce::String::repeatedString ("*", 58);

    juce::MemoryBlock readBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // Opens and closes the log once, as one run of the application does.
    void runOnce (const juce::File& folder)
    {
        auto logger = AppLogFile::open (folder, AppConstants::ApplicationName, AppConstants::ApplicationVersion);
        AppLogFile::close();
    }
}

TEST (AppLogFile, WelcomeMessageWritesEveryValueAndNaForEmptyOnes)
{
    AppLogFile::SystemDescription full { "Linux", "Board X", "Maker", "GenuineIntel", "Core i7",
                                         "2400", "8", "4", "16000" };
    AppLogFile::SystemDescription empty;
    AppLogFile::SystemDescription oneCount = full;
    oneCount.physicalCpus = {};

    struct Case { AppLogFile::SystemDescription system; juce::String expected; };
    const Case cases[] = {
        { full, "Mivu - v0.15.36 Log File\n OS: Linux\n Device Description: Board X\n"
                " Device Manufacturer: Maker\n CPU Vendor: GenuineIntel\n CPU Model: Core i7\n"
                " CPU Speed: 2400\n Logical/Physicals CPUs: 8/4\n Memory: 16000mb\n" },
        { empty, "Mivu - v0.15.36 Log File\n OS: n/a\n Device Description: n/a\n"
                 " Device Manufacturer: n/a\n CPU Vendor: n/a\n CPU Model: n/a\n"
                 " CPU Speed: n/a\n Logical/Physicals CPUs: n/a/n/a\n Memory: n/amb\n" },
        { oneCount, "Mivu - v0.15.36 Log File\n OS: Linux\n Device Description: Board X\n"
                    " Device Manufacturer: Maker\n CPU Vendor: GenuineIntel\n CPU Model: Core i7\n"
                    " CPU Speed: 2400\n Logical/Physicals CPUs: 8/n/a\n Memory: 16000mb\n" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AppLogFile::buildWelcomeMessage ("Mivu", "0.15.36", c.system), c.expected);
}

TEST (AppLogFile, EachRunAppendsOneHeaderAndLinesLandInTheFile)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("DebugLog");

    runOnce (temp.folder);

    {
        auto logger = AppLogFile::open (temp.folder, AppConstants::ApplicationName, AppConstants::ApplicationVersion);
        DebugLog ("AppLogFileTest", "a line of the second run");
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return file.loadFileAsString().contains ("a line of the second run"); }, 5000));
        AppLogFile::close();
    }

    const auto text = file.loadFileAsString();
    const juce::String headerStart = crlf + stars + crlf + "Mivu - v0.15.36 Log File\n OS: Linux\n";

    EXPECT_TRUE (text.startsWith (headerStart));
    EXPECT_EQ (text.indexOf (headerStart), 0);
    const int second = text.indexOf (1, headerStart);
    ASSERT_GT (second, 0);
    EXPECT_EQ (text.indexOf (second + 1, headerStart), -1);

    // On Linux JUCE names no manufacturer.
    EXPECT_TRUE (text.contains (" Device Manufacturer: n/a\n"));

    // The framing after the welcome: "\r\nLog started: <date>\r\n" and the
    // logger's own line end, then the line written through the log writer.
    const int started = text.indexOf (second, "Memory: ");
    const int logStarted = text.indexOf (started, "mb\n" + crlf + "Log started: ");
    ASSERT_GT (logStarted, started);
    const int dateEnd = text.indexOf (logStarted, crlf + crlf);
    ASSERT_GT (dateEnd, logStarted);
    EXPECT_TRUE (text.substring (dateEnd).fromFirstOccurrenceOf (crlf + crlf, false, false)
                     .contains ("(AppLogFileTest) -> a line of the second run\r\n"));
}

TEST (AppLogFile, OversizedLogIsCutAtALineBreakWhenOpened)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        bool trimmed;
    };

    auto linesOf = [] (int totalBytes)
    {
        juce::MemoryOutputStream out;
        for (int i = 0; out.getDataSize() < (size_t) totalBytes; ++i)
            out << "old line " << i << " " << juce::String::repeatedString ("x", i % 37) << "\r\n";
        juce::MemoryBlock block (out.getData(), (size_t) totalBytes);
        return block;
    };

    juce::MemoryBlock withoutBreaks;
    withoutBreaks.setSize (200000);
    withoutBreaks.fillWith ('y');

    Case cases[] = {
        { "200000 bytes of lines", linesOf (200000), true },
        { "exactly the limit", linesOf (131072), false },
        { "no line break in the last 131072 bytes", withoutBreaks, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        const auto file = temp.folder.getChildFile ("DebugLog");
        ASSERT_TRUE (file.replaceWithData (c.content.getData(), c.content.getSize()));

        runOnce (temp.folder);

        const auto after = readBytes (file);
        const auto text = juce::String::fromUTF8 ((const char*) after.getData(), (int) after.getSize());
        const int header = text.indexOf (crlf + stars + crlf);
        ASSERT_GE (header, 0);
        const juce::MemoryBlock kept (after.getData(), (size_t) header);

        if (c.trimmed)
        {
            // The tail from the first break at or after size - 131072, that break included.
            const auto* bytes = (const char*) c.content.getData();
            size_t start = c.content.getSize() - 131072;
            while (bytes[start] != '\r' && bytes[start] != '\n')
                ++start;

            EXPECT_LE (kept.getSize(), (size_t) 131072);
            EXPECT_EQ (kept, juce::MemoryBlock (bytes + start, c.content.getSize() - start));
            EXPECT_TRUE (((const char*) kept.getData())[0] == '\r' || ((const char*) kept.getData())[0] == '\n');
        }
        else
        {
            EXPECT_EQ (kept, c.content);
        }
    }
}

namespace
{
    // Runs the crash helper on the folder's log; its wait status.
    int runCrashChild (const juce::File& folder, const char* mode)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            execl (MIVU_CRASH_CHILD, MIVU_CRASH_CHILD, folder.getFullPathName().toRawUTF8(), "3", mode, (char*) nullptr);
            _exit (127);
        }

        int status = -1;
        if (child < 0 || waitpid (child, &status, 0) != child)
            return -1;
        return status;
    }
}

TEST (AppLogFile, CrashWritesQueuedLinesAndANamedBacktraceThenTheProcessIsKilled)
{
    TempFolder temp;
    const int status = runCrashChild (temp.folder, "fault");
    ASSERT_TRUE (WIFSIGNALED (status)) << "exit status " << WEXITSTATUS (status);
    EXPECT_EQ (WTERMSIG (status), SIGKILL);

    const auto text = temp.folder.getChildFile ("DebugLog").loadFileAsString();
    const int third = text.indexOf ("(CrashChild) -> queued line 3\r\n");
    ASSERT_GT (third, 0) << text;
    EXPECT_LT (text.indexOf ("queued line 1"), text.indexOf ("queued line 2"));
    EXPECT_LT (text.indexOf ("queued line 2"), third);

    // What follows the last queued line is the backtrace alone: one frame a
    // line, the faulting function among them by name, and nothing after it
    // but the logger's line end.
    const auto trace = text.substring (third).fromFirstOccurrenceOf ("\r\n", false, false);
    EXPECT_TRUE (trace.contains ("mivuCrashChildFault")) << trace;
    EXPECT_TRUE (trace.contains ("main"));
    EXPECT_TRUE (trace.endsWith ("\r\n\r\n"));
    EXPECT_FALSE (trace.contains (stars));

    juce::StringArray frames;
    frames.addTokens (trace, "\r\n", {});
    frames.removeEmptyStrings();
    EXPECT_GE (frames.size(), 3);
    EXPECT_LE (frames.size(), 128);
    EXPECT_FALSE (trace.replace ("\r\n", "").containsChar ('\n'));
}

TEST (AppLogFile, AStackOverflowStillWritesQueuedLinesAndABacktrace)
{
    // The handler runs on a stack of its own, on the main thread as on ours.
    for (const auto* mode : { "overflow", "thread-overflow" })
    {
        SCOPED_TRACE (mode);
        TempFolder temp;
        const int status = runCrashChild (temp.folder, mode);
        ASSERT_TRUE (WIFSIGNALED (status)) << "exit status " << WEXITSTATUS (status);
        EXPECT_EQ (WTERMSIG (status), SIGKILL);

        const auto text = temp.folder.getChildFile ("DebugLog").loadFileAsString();
        const int third = text.indexOf ("(CrashChild) -> queued line 3\r\n");
        ASSERT_GT (third, 0) << text.getLastCharacters (2000);

        // The log ends with the backtrace: the recursing function, frame
        // after frame, at most 128 of them.
        const auto trace = text.substring (third).fromFirstOccurrenceOf ("\r\n", false, false);
        EXPECT_TRUE (trace.contains ("mivuCrashChildRecurse")) << trace.substring (0, 2000);
        EXPECT_TRUE (trace.endsWith ("\r\n\r\n"));

        juce::StringArray frames;
        frames.addTokens (trace, "\r\n", {});
        frames.removeEmptyStrings();
        EXPECT_GE (frames.size(), 3);
        EXPECT_LE (frames.size(), 128);
    }
}
