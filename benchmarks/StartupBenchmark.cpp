// What a user waits for and what the idle application costs: the time from
// exec of the application binary to its window being mapped, on a first
// start (empty data folder) and on later starts (settings, factory files
// and tools in place), and the resident memory and processor time over 10
// idle seconds after a start. Needs an X display with a window manager's
// atoms, e.g.  xvfb-run -a -s "-screen 0 1280x800x24" <this benchmark>.
// MIVU_APPLICATION picks the binary (the Release build's, say); the default
// is the one built beside this benchmark.

#include "tests/support/ChildWithConfigHome.h"
#include "tests/support/UniqueTempFolder.h"
#include "tests/support/X11Probe.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace
{
    std::string applicationPath()
    {
        if (const char* chosen = std::getenv ("MIVU_APPLICATION"))
            return chosen;
        return MIVU_APPLICATION;
    }

    struct Run
    {
        pid_t pid = -1;
        double startMs = 0;
        unsigned long window = 0;
        double mappedAfterMs = -1;

        explicit Run (const juce::File& configHome)
        {
            startMs = juce::Time::getMillisecondCounterHiRes();
            pid = mivutest::spawnWithConfigHome (applicationPath(), configHome);

            while (pid > 0 && juce::Time::getMillisecondCounterHiRes() - startMs < 60000)
            {
                if ((window = x11probe::mappedWindowOfProcess (pid)) != 0)
                {
                    mappedAfterMs = juce::Time::getMillisecondCounterHiRes() - startMs;
                    break;
                }
                usleep (2000);
            }
        }

        // Closed as a user closes it, so the settings are saved for the next start.
        ~Run()
        {
            if (pid <= 0)
                return;
            if (window != 0)
                x11probe::sendDeleteWindow (window);
            for (int i = 0; i < 3000; ++i)
                if (waitpid (pid, nullptr, WNOHANG) == pid)
                    return;
                else
                    usleep (10000);
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    };

    void waitForSettings (const juce::File& configHome)
    {
        const auto settings = configHome.getChildFile ("Quorvent/Mivu/Mivu.properties");
        for (int i = 0; i < 3000 && ! settings.existsAsFile(); ++i)
            usleep (10000);
    }

    bool ready (benchmark::State& state)
    {
        if (x11probe::prepare())
            return true;
        state.SkipWithError ("no X display: run under xvfb-run");
        return false;
    }

    void BM_StartToMappedWindow_FirstStart (benchmark::State& state)
    {
        if (! ready (state))
            return;
        double total = 0;
        for (auto _ : state)
        {
            const auto home = mivutest::makeUniqueTempFolder ("mivu-startup-bench");
            {
                Run run (home);
                total += run.mappedAfterMs;
                state.SetIterationTime (run.mappedAfterMs / 1000.0);
            }
            home.deleteRecursively();
        }
        state.counters["mapped_ms"] = total / (double) state.iterations();
    }

    void BM_StartToMappedWindow_LaterStart (benchmark::State& state)
    {
        if (! ready (state))
            return;
        const auto home = mivutest::makeUniqueTempFolder ("mivu-startup-bench");
        {
            Run first (home);
            waitForSettings (home);
        }
        double total = 0;
        for (auto _ : state)
        {
            Run run (home);
            total += run.mappedAfterMs;
            state.SetIterationTime (run.mappedAfterMs / 1000.0);
            waitForSettings (home);
        }
        state.counters["mapped_ms"] = total / (double) state.iterations();
        home.deleteRecursively();
    }

    juce::int64 residentKiB (pid_t pid)
    {
        for (auto& line : juce::StringArray::fromLines (juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString()))
            if (line.startsWith ("VmRSS:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        return 0;
    }

    double processorSeconds (pid_t pid)
    {
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        // Fields after the command name, which is in parentheses.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), true);
        const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
        return (double) ticks / (double) sysconf (_SC_CLK_TCK);
    }

    // Ten idle seconds, starting once the window is mapped and the first
    // settings are saved.
    void BM_IdleAfterStart (benchmark::State& state)
    {
        if (! ready (state))
            return;
        const auto home = mivutest::makeUniqueTempFolder ("mivu-startup-bench");
        for (auto _ : state)
        {
            Run run (home);
            waitForSettings (home);
            const double cpuBefore = processorSeconds (run.pid);
            const double wallBefore = juce::Time::getMillisecondCounterHiRes();
            juce::int64 peak = 0;
            for (int i = 0; i < 100; ++i)
            {
                usleep (100000);
                peak = juce::jmax (peak, residentKiB (run.pid));
            }
            const double wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
            state.counters["cpu_percent"] = 100.0 * (processorSeconds (run.pid) - cpuBefore) / wall;
            state.counters["rss_end_MiB"] = (double) residentKiB (run.pid) / 1024.0;
            state.counters["rss_peak_MiB"] = (double) peak / 1024.0;
            state.SetIterationTime (wall);
        }
        home.deleteRecursively();
    }
}

BENCHMARK (BM_StartToMappedWindow_FirstStart)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_StartToMappedWindow_LaterStart)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_IdleAfterStart)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (1);
