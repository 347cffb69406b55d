#include "firmware/DfuUpdaterUtility.h"
#include "tests/firmware/StandInDfuTool.h"

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using mivutest::ScopedEnvironment;
using mivutest::StandInDfuTool;

namespace
{
    struct RecordedUtility
    {
        explicit RecordedUtility (const juce::File& executable)
        {
            utility.updaterExecutable = executable;
            utility.onError = [this] (const juce::String& text) { errors.add (text); };
            utility.onLog = [this] (const juce::String& text) { logs.add (text); };
        }

        DfuUpdaterUtility utility;
        juce::StringArray errors, logs;
    };

    struct ListingCase
    {
        const char* standInCase;
        bool found;
        const char* errorFragment;  // empty: no report expected
        // Says nothing about any DFU device and ends well: a listing cache
        // may answer with it again.
        bool takenAgain = false;
    };

    const ListingCase listingCases[] = {
        { "device", true, "" },
        { "crlf", true, "" },
        // The listing's last line has no line ending.
        { "no-newline", true, "" },
        { "none", false, "", true },
        { "runtime", false, "", true },
        { "other-dfu", false, "" },
        { "denied", false, "Cannot open DFU device 0483:df11" },
        { "usb-error", false, "exit code 74" },
        { "crash", false, "signal" },
    };
}

TEST (DfuUpdaterUtility, FindDeviceAnswersFromTheToolsListing)
{
    StandInDfuTool tool;

    for (const auto& c : listingCases)
    {
        SCOPED_TRACE (c.standInCase);
        ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", c.standInCase);
        RecordedUtility recorded (tool.executable);

        EXPECT_EQ (recorded.utility.findDevice (false), c.found);
        EXPECT_EQ (recorded.logs, juce::StringArray { "Executing: " + tool.executable.getFullPathName() + " -l" });

        if (juce::String (c.errorFragment).isEmpty())
            EXPECT_TRUE (recorded.errors.isEmpty()) << recorded.errors.joinIntoString ("\n");
        else
            EXPECT_TRUE (recorded.errors.joinIntoString ("\n").contains (c.errorFragment))
                << recorded.errors.joinIntoString ("\n");

        if (c.found)
        {
            EXPECT_EQ (recorded.utility.deviceId, "0483:df11");
            EXPECT_EQ (recorded.utility.internalFlashAlt, 0);
            EXPECT_EQ (recorded.utility.optionBytesAlt, 1);
        }
    }
}

TEST (DfuUpdaterUtility, MissingToolIsReportedAndFindsNothing)
{
    StandInDfuTool tool;
    for (const auto& executable : { tool.folder.getChildFile ("absent"), juce::File() })
    {
        RecordedUtility recorded (executable);
        EXPECT_FALSE (recorded.utility.findDevice (true));
        ASSERT_EQ (recorded.errors.size(), 1);
        EXPECT_TRUE (recorded.errors[0].startsWith ("Unable to find utility - DFU")) << recorded.errors[0];
    }
}

TEST (DfuUpdaterUtility, ListingThatNeverEndsIsStoppedAndFindsNothing)
{
    StandInDfuTool tool;
    ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", "hang");
    RecordedUtility recorded (tool.executable);
    recorded.utility.deviceListingTimeoutMs = 200;

    EXPECT_FALSE (recorded.utility.findDevice (false));
    EXPECT_TRUE (recorded.errors.joinIntoString ("\n").contains ("did not finish within 200 ms"))
        << recorded.errors.joinIntoString ("\n");
}

TEST (FirmwareUpdaterUtility, SplitsMergedOutputIntoLinesAsTheToolPrintsThem)
{
    struct OutputCase
    {
        juce::String format;
        juce::StringArray lines;
    };

    const juce::String longLine = juce::String::repeatedString ("0", 2999) + "7";
    const OutputCase cases[] = {
        { "a\\r\\nb\\nc", { "a", "", "b", "c" } },
        { "one\\ntwo\\n", { "one", "two" } },
        { "\\n", { "" } },
        { "cr\\rlf\\n", { "cr", "lf" } },
        // Longer than one read of the pipe.
        { longLine + "\\nend\\n", { longLine, "end" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        DfuUpdaterUtility utility;
        utility.updaterExecutable = juce::File ("/usr/bin/printf");

        juce::StringArray lines;
        juce::StringArray arguments { c.format };
        EXPECT_EQ (utility.executeCommand (arguments, [&] (const juce::String& line) { lines.add (line); }), 0);
        EXPECT_EQ (lines, c.lines);
    }
}

TEST (FirmwareUpdaterUtility, ArgumentsReachTheToolAsGivenWithEmptyOnesLeftOut)
{
    StandInDfuTool tool;
    ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", "none");
    RecordedUtility recorded (tool.executable);

    // The stand-in fails with usage exit 64 unless its only argument is "-l".
    juce::StringArray arguments { "-l", "" };
    EXPECT_EQ (recorded.utility.executeCommand (arguments, {}), 0);
    EXPECT_EQ (arguments, (juce::StringArray { tool.executable.getFullPathName(), "-l", "" }));
    EXPECT_EQ (recorded.logs, juce::StringArray { "Executing: " + tool.executable.getFullPathName() + " -l " });

    juce::StringArray twoArguments { "-l", "; touch injected" };
    EXPECT_EQ (recorded.utility.executeCommand (twoArguments, {}), 64);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
}

TEST (FirmwareUpdaterUtility, ExitStatusAndFailuresToRun)
{
    struct StatusCase
    {
        juce::String executable;
        juce::StringArray arguments;
        int exitCode;
        const char* errorFragment;
    };

    StandInDfuTool tool;
    const auto notExecutable = tool.folder.getChildFile ("notes");
    ASSERT_TRUE (notExecutable.replaceWithText ("not a program"));

    const StatusCase cases[] = {
        { "/bin/sh", { "-c", "exit 0" }, 0, "" },
        { "/bin/sh", { "-c", "exit 3" }, 3, "" },
        { "/bin/sh", { "-c", "echo partial; exit 255" }, 255, "" },
        // A tool that crashes has not succeeded.
        { "/bin/sh", { "-c", "kill -KILL $$" }, FirmwareUpdaterUtility::noExitStatus, "ended by signal 9" },
        { "/nonexistent/dfu-util", { "-l" }, FirmwareUpdaterUtility::noExitStatus, "Unable to start utility - DFU" },
        { notExecutable.getFullPathName(), { "-l" }, FirmwareUpdaterUtility::noExitStatus, "Unable to start utility - DFU" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.executable + " " + c.arguments.joinIntoString (" "));
        RecordedUtility recorded { juce::File (c.executable) };
        auto arguments = c.arguments;

        EXPECT_EQ (recorded.utility.executeCommand (arguments, {}), c.exitCode);
        if (juce::String (c.errorFragment).isEmpty())
            EXPECT_TRUE (recorded.errors.isEmpty()) << recorded.errors.joinIntoString ("\n");
        else
            EXPECT_TRUE (recorded.errors.joinIntoString ("\n").contains (c.errorFragment))
                << recorded.errors.joinIntoString ("\n");
    }
}

TEST (FirmwareUpdaterUtility, ToolInheritsNoOpenDescriptorOfTheApplication)
{
    StandInDfuTool tool;

    // Opened without close-on-exec, like a serial port or a log file could be.
    const int descriptor = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (descriptor, 3);

    ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", "fd-check");
    ScopedEnvironment standInFd ("MIVU_STANDIN_DFU_FD", juce::String (descriptor));

    DfuUpdaterUtility utility;
    utility.updaterExecutable = tool.executable;
    juce::StringArray lines;
    juce::StringArray arguments { "-l" };
    EXPECT_EQ (utility.executeCommand (arguments, [&] (const juce::String& line) { lines.add (line); }), 0);
    ::close (descriptor);

    EXPECT_TRUE (lines.contains ("descriptor closed")) << lines.joinIntoString ("\n");
}

//==============================================================================
namespace
{
    // Checks as the engine makes them: a new driver each time, one cache.
    struct CachedChecks
    {
        explicit CachedChecks (int maximumAgeMs = DfuListingCache::defaultMaximumAgeMs)
            : cache (usb.folder, maximumAgeMs)
        {
            usb.folder.getChildFile ("001").createDirectory();
            usb.folder.getChildFile ("001/001").create();
        }

        bool check()
        {
            RecordedUtility recorded (tool.executable);
            recorded.utility.listingCache = &cache;
            const bool found = recorded.utility.findDevice (false);
            errors.addArray (recorded.errors);
            return found;
        }

        int runs() const { return (int) tool.runs().size(); }

        StandInDfuTool tool;
        mivutest::ScopedTempFolder usb { "mivu-dfu-usb" };
        DfuListingCache cache;
        juce::StringArray errors;
    };
}

TEST (DfuListingCache, ListingThatFoundNothingAnswersUntilTheToolTheEnvironmentOrTheUsbDevicesChange)
{
    ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", "none");
    CachedChecks checks;

    EXPECT_FALSE (checks.check());
    EXPECT_FALSE (checks.check());
    EXPECT_FALSE (checks.check());
    EXPECT_EQ (checks.runs(), 1);

    struct Change { const char* what; std::function<void()> make; };
    const auto node = checks.usb.folder.getChildFile ("001/009");
    const Change changes[] = {
        { "a USB device comes", [&] { node.create(); } },
        { "its access rights change", [&] { ::chmod (node.getFullPathName().toRawUTF8(), 0666); } },
        { "a USB device goes", [&] { node.deleteFile(); } },
        { "the environment changes", [&] { ::setenv ("MIVU_DFU_CACHE_TEST", "1", 1); } },
        { "the tool is replaced", [&]
          {
              const auto replacement = checks.tool.folder.getChildFile ("dfu-util.new");
              checks.tool.executable.copyFileTo (replacement);
              replacement.setExecutePermission (true);
              replacement.moveFileTo (checks.tool.executable);
          } },
    };

    int runs = 1;
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        change.make();
        EXPECT_FALSE (checks.check());
        EXPECT_EQ (checks.runs(), ++runs);
        EXPECT_FALSE (checks.check());
        EXPECT_EQ (checks.runs(), runs) << "taken again while nothing changed";
    }
    ::unsetenv ("MIVU_DFU_CACHE_TEST");
    EXPECT_TRUE (checks.errors.isEmpty()) << checks.errors.joinIntoString ("\n");
}

TEST (DfuListingCache, OnlyAListingThatSaysNothingOfADfuDeviceAndEndsWellIsTakenAgain)
{
    for (const auto& c : listingCases)
    {
        SCOPED_TRACE (c.standInCase);
        ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", c.standInCase);
        CachedChecks checks;

        for (int run = 1; run <= 3; ++run)
        {
            EXPECT_EQ (checks.check(), c.found);
            EXPECT_EQ (checks.runs(), c.takenAgain ? 1 : run);
        }

        // What a listing reports is reported at every check.
        if (juce::String (c.errorFragment).isEmpty())
            EXPECT_TRUE (checks.errors.isEmpty()) << checks.errors.joinIntoString ("\n");
        else
            EXPECT_EQ (checks.errors.size(), 3) << checks.errors.joinIntoString ("\n");
    }
}

TEST (DfuListingCache, DeviceThatAppearsIsFoundAtTheNextCheckAndAnOldAnswerIsNotTaken)
{
    {
        ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", "none");
        CachedChecks checks;
        EXPECT_FALSE (checks.check());

        // The device re-enumerates in firmware-update mode: a new node.
        checks.tool.setListingCase ("device");
        checks.usb.folder.getChildFile ("001/012").create();
        EXPECT_TRUE (checks.check());
        EXPECT_TRUE (checks.check());
        EXPECT_EQ (checks.runs(), 3);
    }

    // Past its age an answer is not taken, whatever else stands.
    ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", "none");
    for (const int maximumAgeMs : { 0, 200 })
    {
        SCOPED_TRACE (maximumAgeMs);
        CachedChecks checks (maximumAgeMs);
        EXPECT_FALSE (checks.check());
        EXPECT_FALSE (checks.check());
        EXPECT_EQ (checks.runs(), maximumAgeMs == 0 ? 2 : 1);

        const auto aged = juce::Time::getMillisecondCounterHiRes() + maximumAgeMs;
        while (juce::Time::getMillisecondCounterHiRes() <= aged)
            juce::Thread::sleep (10);
        EXPECT_FALSE (checks.check());
        EXPECT_EQ (checks.runs(), maximumAgeMs == 0 ? 3 : 2);
    }
}
