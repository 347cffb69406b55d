#include "app/DataFolderInstance.h"
#include "tests/app/TempFolder.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

TEST (DataFolderInstance, ALaterStartFindsTheFolderHeldAndAsksTheHolderToShowItself)
{
    // Whatever stands under the lock file's name, even what cannot be
    // opened as the lock, one holder keeps the folder.
    struct Case { const char* name; std::function<bool (const juce::File&)> make; };
    const Case cases[] = {
        { "no lock file yet", [] (const juce::File&) { return true; } },
        { "a folder", [] (const juce::File& lock) { return lock.createDirectory().wasOk(); } },
        { "a link", [] (const juce::File& lock) { return lock.getSiblingFile ("real.lock").create().wasOk()
                                                         && lock.getSiblingFile ("real.lock").createSymbolicLink (lock, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        ASSERT_TRUE (c.make (temp.folder.getChildFile (DataFolderInstance::lockFileName)));
        int shown = 0;

        DataFolderInstance first;
        first.onAnotherStart = [&] { ++shown; };
        ASSERT_TRUE (first.acquire (temp.folder));

        // A second holder, as a second process would open it (locks belong to
        // each opening of the file, even within one process).
        DataFolderInstance second;
        EXPECT_FALSE (second.acquire (temp.folder));

        EXPECT_TRUE (DataFolderInstance::askHolderToShowItself (temp.folder));
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return shown == 1; }, 5000));

        // Every later start asks again.
        EXPECT_TRUE (DataFolderInstance::askHolderToShowItself (temp.folder));
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return shown == 2; }, 5000));

        // Another data folder is another copy's.
        TempFolder other;
        DataFolderInstance elsewhere;
        EXPECT_TRUE (elsewhere.acquire (other.folder));
    }
}

TEST (DataFolderInstance, TheFolderIsFreeOnceTheHolderHasGoneEvenWithItsToolsStillRunning)
{
    TempFolder temp;

    {
        auto holder = std::make_unique<DataFolderInstance>();
        ASSERT_TRUE (holder->acquire (temp.folder));

        // A tool the application started outlives it. Its first line comes
        // once it runs its own program, past the point where descriptors
        // marked close-on-exec are closed.
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::StringArray { "sh", "-c", "echo running; exec sleep 5" }, juce::ChildProcess::wantStdOut));
        char line[8] {};
        ASSERT_EQ (tool.readProcessOutput (line, 7), 7);
        holder.reset();

        DataFolderInstance next;
        EXPECT_TRUE (next.acquire (temp.folder));
        tool.kill();
    }

    // What a run leaves behind does not hold the folder: no holder, no answer.
    EXPECT_TRUE (temp.folder.getChildFile (DataFolderInstance::lockFileName).existsAsFile());
    EXPECT_FALSE (DataFolderInstance::askHolderToShowItself (temp.folder, 200));

    DataFolderInstance again;
    EXPECT_TRUE (again.acquire (temp.folder));
}

TEST (DataFolderInstance, SomethingElseUnderTheChannelNameIsReplacedAndNeverWritten)
{
    TempFolder temp;
    const auto channel = temp.folder.getChildFile (DataFolderInstance::channelFileName);
    const auto target = temp.folder.getChildFile ("elsewhere.txt");
    ASSERT_TRUE (target.replaceWithText ("keep"));

    struct Case { const char* name; std::function<bool()> make; };
    const Case cases[] = {
        { "a plain file", [&] { return channel.replaceWithText ("old"); } },
        { "a link to a file", [&] { return target.createSymbolicLink (channel, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        channel.deleteFile();
        ASSERT_TRUE (c.make());

        // No holder: a later start writes nothing into what is there.
        EXPECT_FALSE (DataFolderInstance::askHolderToShowItself (temp.folder, 100));
        EXPECT_EQ (target.loadFileAsString(), "keep");

        int shown = 0;
        {
            DataFolderInstance holder;
            holder.onAnotherStart = [&] { ++shown; };
            ASSERT_TRUE (holder.acquire (temp.folder));

            struct stat info {};
            ASSERT_EQ (::lstat (channel.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_TRUE (S_ISFIFO (info.st_mode));

            EXPECT_TRUE (DataFolderInstance::askHolderToShowItself (temp.folder));
            EXPECT_TRUE (mivutest::pumpUntil ([&] { return shown == 1; }, 5000));
        }
        EXPECT_EQ (target.loadFileAsString(), "keep");
    }
}

TEST (DataFolderInstance, AnEarlierCopyThatHoldsOnlyTheLockFileKeepsALaterOneOut)
{
    TempFolder temp;
    const auto lockPath = temp.folder.getChildFile (DataFolderInstance::lockFileName).getFullPathName();
    const int earlier = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (earlier, 0);
    ASSERT_EQ (::flock (earlier, LOCK_EX | LOCK_NB), 0);
    DataFolderInstance later;
    EXPECT_FALSE (later.acquire (temp.folder));
    ::close (earlier);

    DataFolderInstance after;
    EXPECT_TRUE (after.acquire (temp.folder));
}
