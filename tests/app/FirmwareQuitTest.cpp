#include "tests/app/TempFolder.h"
#include "tests/support/ChildWithConfigHome.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

namespace
{
    std::vector<double> timesIn (const juce::File& file)
    {
        std::vector<double> times;
        for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            if (line.isNotEmpty())
                times.push_back ((double) line.getLargeIntValue() / 1.0e6);
        return times;
    }
}

TEST (FirmwareQuitE2E, TheApplicationQuitsOnceTheUpdateOrAtTheSessionsEndTheFileBeingFlashedIsDone)
{
    // The user's quit waits for the update's last file. The session's end
    // goes ahead without what holds a quit after a few seconds, but never
    // over a file being flashed: its tool runs longer.
    struct Case { const char* how; const char* runSeconds; bool bySignal; size_t filesFlashed; const char* told; const char* last; };
    const Case cases[] = {
        { "the close button", "2", false, 2, "Quit requested - finishing the update first", "Upload Successful" },
        { "SIGTERM", "5", true, 1, "Quit requested - finishing a_touch.cyacd first", "Upload Failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        TempFolder temp;
        const auto work = temp.folder.getChildFile ("work");
        const auto tool = work.getChildFile ("tool/mivu_capsense_bootloader");
        ASSERT_TRUE (tool.getParentDirectory().createDirectory());
        const juce::File standIn (MIVU_FLASH_STANDIN);
        ASSERT_TRUE (standIn.copyFileTo (tool));
        ASSERT_TRUE (standIn.getSiblingFile ("StandInState.sh").copyFileTo (tool.getSiblingFile ("StandInState.sh")));
        ASSERT_TRUE (tool.setExecutePermission (true));
        ASSERT_TRUE (tool.getSiblingFile ("run-seconds").replaceWithText (c.runSeconds));
        for (auto name : { "a_touch.cyacd", "b_touch.cyacd" })
            ASSERT_TRUE (work.getChildFile ("files").getChildFile (name).create().wasOk());

        ::setenv ("MIVU_QUIT_WORK", work.getFullPathName().toRawUTF8(), 1);
        if (c.bySignal)
            ::setenv ("MIVU_QUIT_BY_SIGNAL", "1", 1);
        const auto output = temp.folder.getChildFile ("output.txt");
        const auto pid = mivutest::spawnWithConfigHome (MIVU_FIRMWARE_QUIT_CHILD, temp.folder, output);
        ::unsetenv ("MIVU_QUIT_WORK");
        ::unsetenv ("MIVU_QUIT_BY_SIGNAL");
        ASSERT_GT (pid, 0);

        int status = 0;
        const bool ended = mivutest::waitForChild (pid, status, 60000);
        ASSERT_TRUE (ended) << output.loadFileAsString();
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << output.loadFileAsString();

        // Asked while the first file's tool ran and put off; the shut-down
        // came after the last tool had ended.
        juce::int64 askedAt = 0, shutdownAt = 0;
        int answer = -1;
        for (auto& line : juce::StringArray::fromLines (output.loadFileAsString()))
        {
            if (line.startsWith ("quit asked "))
            {
                askedAt = line.fromFirstOccurrenceOf ("quit asked ", false, false).getLargeIntValue();
                answer = line.fromFirstOccurrenceOf (" answer ", false, false).getIntValue();
            }
            if (line.startsWith ("shutdown "))
                shutdownAt = line.fromFirstOccurrenceOf ("shutdown ", false, false).getLargeIntValue();
        }
        if (! c.bySignal)
            EXPECT_EQ (answer, 0) << output.loadFileAsString();

        const auto starts = timesIn (tool.getSiblingFile ("starts.log"));
        const auto ends = timesIn (tool.getSiblingFile ("ends.log"));
        ASSERT_EQ (starts.size(), c.filesFlashed);
        ASSERT_EQ (ends.size(), c.filesFlashed);
        EXPECT_LT ((double) askedAt, ends[0]);
        EXPECT_GE ((double) shutdownAt + 1.0, ends.back());
        EXPECT_TRUE (tool.getSiblingFile ("argv.log").loadFileAsString().contains ("a_touch.cyacd"));

        juce::StringArray texts;
        for (auto& line : juce::StringArray::fromLines (temp.folder.getChildFile ("Quorvent/Mivu/FWUpdateLog.txt").loadFileAsString()))
            if (line.isNotEmpty())
                texts.add (line.fromFirstOccurrenceOf (" - ", false, false));
        EXPECT_TRUE (texts.contains (c.told)) << texts.joinIntoString ("\n");
        EXPECT_EQ (texts.contains ("Update stopped by quit - not flashed: b_touch.cyacd"), c.bySignal);
        EXPECT_EQ (texts[texts.size() - 1], c.last);
    }
}
