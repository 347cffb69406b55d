#include "tests/support/X11Probe.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ShutdownGuard.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // A private Xvfb server for runs without a display (CTest, CI).
    class VirtualDisplay
    {
    public:
        ~VirtualDisplay() { stop(); }

        bool start()
        {
            const int first = 90 + (int) (getpid() % 100);

            for (int number = first; number < first + 60; ++number)
            {
                if (exists ("/tmp/.X" + std::to_string (number) + "-lock")
                    || exists ("/tmp/.X11-unix/X" + std::to_string (number)))
                    continue;

                if (launch (number))
                    return true;
            }

            return false;
        }

        // A server still there a few seconds after SIGTERM is killed: the
        // test process never waits on it for longer.
        void stop()
        {
            if (pid <= 0)
                return;

            kill (pid, SIGTERM);
            int status = 0;
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;

            while (waitpid (pid, &status, WNOHANG) == 0)
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                {
                    std::fprintf (stderr, "Xvfb did not end within 5 s of SIGTERM; killing it\n");
                    kill (pid, SIGKILL);
                    waitpid (pid, &status, 0);
                    break;
                }

                juce::Thread::sleep (10);
            }

            pid = -1;
        }

    private:
        static bool exists (const std::string& path)
        {
            struct stat info;
            return stat (path.c_str(), &info) == 0;
        }

        // Our server holds the display once its lock file names our child;
        // a server that lost the race for the number exits instead.
        bool ownsDisplay (int number) const
        {
            if (! exists ("/tmp/.X11-unix/X" + std::to_string (number)))
                return false;

            auto* lock = std::fopen (("/tmp/.X" + std::to_string (number) + "-lock").c_str(), "r");
            if (lock == nullptr)
                return false;

            long lockPid = 0;
            const bool read = std::fscanf (lock, "%ld", &lockPid) == 1;
            std::fclose (lock);
            return read && lockPid == pid;
        }

        bool launch (int number)
        {
            const std::string display = ":" + std::to_string (number);
            pid = fork();

            if (pid == 0)
            {
                // The server goes with the test process, however that ends.
                prctl (PR_SET_PDEATHSIG, SIGTERM);
                const int devNull = open ("/dev/null", O_RDWR);
                dup2 (devNull, STDOUT_FILENO);
                dup2 (devNull, STDERR_FILENO);
                execlp ("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-noreset",
                        "-screen", "0", "1280x800x24", (char*) nullptr);
                _exit (127);
            }

            if (pid < 0)
                return false;

            const auto deadline = juce::Time::getMillisecondCounter() + 10000;

            while (juce::Time::getMillisecondCounter() < deadline)
            {
                int status = 0;
                if (waitpid (pid, &status, WNOHANG) == pid)
                {
                    pid = -1;
                    return false;
                }

                if (ownsDisplay (number))
                {
                    setenv ("DISPLAY", display.c_str(), 1);
                    return true;
                }

                juce::Thread::sleep (20);
            }

            stop();
            return false;
        }

        pid_t pid = -1;
    };
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    mivutest::LocalHttpServer::bypassProxiesForLoopback();

    // CTest lists the tests before it runs them; listing needs no display.
    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    VirtualDisplay virtualDisplay;
    const char* existing = std::getenv ("DISPLAY");

    if ((existing == nullptr || *existing == 0) && ! virtualDisplay.start())
    {
        std::fprintf (stderr, "could not start Xvfb for the window tests\n");
        return 1;
    }

    if (! x11probe::prepare())
    {
        std::fprintf (stderr, "could not connect to the X display\n");
        return 1;
    }

    int result = 0;
    {
        // The thread running main is the message thread for every test.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
        mivutest::shutdownGuard::start (result);
        mivutest::shutdownGuard::step ("JUCE's shutdown");
    }

    mivutest::shutdownGuard::step ("closing the X probe's connection");
    x11probe::release();
    mivutest::shutdownGuard::step ("stopping Xvfb");
    virtualDisplay.stop();
    mivutest::shutdownGuard::step ("the exit's static objects");
    return result;
}
