#include "tests/support/ChildWithConfigHome.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

// Every way a quit is agreed shows the card of what could not be saved, once.
TEST (QuitCardE2E, TheCardOfWhatCouldNotBeSavedShowsOnceWhicheverWayTheQuitIsAgreed)
{
    for (auto mode : { "request", "quitState", "putOffThenQuitState" })
    {
        SCOPED_TRACE (mode);
        const auto home = mivutest::makeUniqueTempFolder ("mivu-quit-card");
        const auto output = home.getChildFile ("output.txt");

        ::setenv ("MIVU_QUIT_CARD_MODE", mode, 1);
        const auto pid = mivutest::spawnWithConfigHome (MIVU_QUIT_CARD_CHILD, home, output);
        ::unsetenv ("MIVU_QUIT_CARD_MODE");
        ASSERT_GT (pid, 0);

        int status = 0;
        const bool ended = mivutest::waitForChild (pid, status, 120000);
        const auto text = output.loadFileAsString();
        ASSERT_TRUE (ended) << "hang guard: the application did not quit\n" << text.getLastCharacters (3000);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << text.getLastCharacters (3000);

        EXPECT_TRUE (text.contains ("saving failed; quitting by " + juce::String (mode))) << text.getLastCharacters (3000);
        EXPECT_TRUE (text.contains ("quit cards 1")) << text.getLastCharacters (3000);
        EXPECT_TRUE (text.contains ("card: These could not be saved and are lost when Mivu quits: "));
        if (juce::String (mode) == "putOffThenQuitState")
            EXPECT_TRUE (text.contains ("put off: quit state 0, cards 0")) << "a quit put off shows no card yet";

        const auto log = home.getChildFile ("Quorvent/Mivu/DebugLog").loadFileAsString();
        EXPECT_EQ (juce::StringArray::fromLines (log).joinIntoString ("\n").indexOf ("Not saved at quit: "),
                   juce::StringArray::fromLines (log).joinIntoString ("\n").lastIndexOf ("Not saved at quit: "))
            << "one line in the log";
        EXPECT_TRUE (log.contains ("Not saved at quit: "));

        if (! HasFailure())
            home.deleteRecursively();
    }
}
