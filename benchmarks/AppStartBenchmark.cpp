// What a user with a large library meets, watched from outside the real
// application binary: it starts over a data folder of N songs (copies of a
// factory song under other names) and P presets, and the benchmark reports
//   mapped_ms          exec to the window being mapped,
//   splash_ms          exec to the end of the splash, read from the window's
//                      pixels (the splash's dark cover gone from its corners),
//   click_ms           a click on the settings button right after the splash
//                      to its panel showing (the pixels under the panel change),
//   busy_max_ms        the longest stretch after the splash in which the
//                      message thread ran without once waiting (a pass of
//                      the message loop is no longer than that),
//   cpu30_s            processor seconds in the first 30 s,
//   fill_s             exec to the process going quiet (the libraries filled),
//   peak_rss_MiB       peak resident memory,
//   idle_cpu_percent   and idle_wakeups_per_s over 10 s once it is quiet,
//   quit_ms, quit_status          SIGTERM to exit once quiet, and its status,
//   quit_fill_ms, quit_fill_status   the same 1 s after the window mapped,
//                      during the fill, in a second start of its own.
// A bare JUCE window (JuceWindowFloor.cpp) is measured the same way, without
// splash or click. Needs an X display with a window manager's atoms and
// xdotool, e.g.  xvfb-run -a -s "-screen 0 1280x800x24" <this benchmark>;
// MIVU_APPLICATION picks the application binary, as for the start-up
// benchmark. Rounds are long (30 s and more each): repeat them with
// --benchmark_repetitions=3 for the median and the spread.

#include "benchmarks/LibraryCopies.h"
#include "tests/support/ChildWithConfigHome.h"
#include "tests/support/UniqueTempFolder.h"
#include "tests/support/X11Probe.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <mutex>
#include <vector>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    std::string applicationPath()
    {
        if (const char* chosen = std::getenv ("MIVU_APPLICATION"))
            return chosen;
        return MIVU_APPLICATION;
    }

    std::string floorPath()
    {
       #ifdef MIVU_FLOOR_APPLICATION
        return MIVU_FLOOR_APPLICATION;
       #else
        return {};
       #endif
    }

    juce::String numbered (const juce::String& prefix, int i, int)
    {
        return prefix + " " + juce::String (i).paddedLeft ('0', 5);
    }

    // The application's data folder under a fresh configuration home.
    juce::File makeConfigHome (int songs, int presets)
    {
        const auto home = mivutest::makeUniqueTempFolder ("mivu-app-start-bench");
        return fillLibraryWithCopies (home.getChildFile ("Quorvent/Mivu"), songs, presets, numbered) ? home : juce::File();
    }

    juce::String procText (pid_t pid, const juce::String& tail)
    {
        return juce::File ("/proc/" + juce::String (pid) + tail).loadFileAsString();
    }

    double processorSeconds (pid_t pid)
    {
        const auto fields = juce::StringArray::fromTokens (procText (pid, "/stat").fromLastOccurrenceOf (")", false, false).trim(), true);
        return (double) (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / (double) sysconf (_SC_CLK_TCK);
    }

    juce::int64 statusKiB (pid_t pid, const juce::String& key)
    {
        for (auto& line : juce::StringArray::fromLines (procText (pid, "/status")))
            if (line.startsWith (key + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        return 0;
    }

    // Processor time and times put on a processor, summed over the threads.
    void threadTotals (pid_t pid, double& onCpuNs, double& runs)
    {
        onCpuNs = runs = 0;
        for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto fields = juce::StringArray::fromTokens (task.getChildFile ("schedstat").loadFileAsString(), true);
            if (fields.size() >= 3)
            {
                onCpuNs += fields[0].getDoubleValue();
                runs += fields[2].getDoubleValue();
            }
        }
    }

    // Samples the message thread (the process's first thread) every 2 ms:
    // between two of its waits (a voluntary switch), how long it ran.
    class BusyWatcher
    {
    public:
        explicit BusyWatcher (pid_t p) : pid (p), thread ([this] { run(); }) {}
        ~BusyWatcher() { stop = true; thread.join(); }

        // From now on (the splash's end).
        void startCounting() { counting = true; }
        double longestMs() const { return longest.load(); }

    private:
        void run()
        {
            const auto base = "/proc/" + juce::String (pid) + "/task/" + juce::String (pid);
            const juce::File status (base + "/status"), schedstat (base + "/schedstat");
            juce::int64 lastSwitches = -1;
            double anchorMs = 0, anchorCpuNs = 0;

            while (! stop)
            {
                juce::int64 switches = -1;
                for (auto& line : juce::StringArray::fromLines (status.loadFileAsString()))
                    if (line.startsWith ("voluntary_ctxt_switches:"))
                        switches = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

                const auto cpuNs = juce::StringArray::fromTokens (schedstat.loadFileAsString(), true)[0].getDoubleValue();
                const auto at = nowMs();

                if (switches < 0)
                    break;

                if (switches != lastSwitches)
                {
                    const auto stretch = at - anchorMs;
                    // Busy, not asleep, for most of the stretch.
                    if (lastSwitches >= 0 && counting && (cpuNs - anchorCpuNs) / 1e6 >= 0.8 * stretch && stretch > longest.load())
                        longest = stretch;
                    lastSwitches = switches;
                    anchorMs = at;
                    anchorCpuNs = cpuNs;
                }

                usleep (2000);
            }
        }

        pid_t pid;
        std::atomic<bool> stop { false }, counting { false };
        std::atomic<double> longest { 0.0 };
        std::thread thread;
    };

    struct Child
    {
        pid_t pid = -1;
        int status = -1;
        double startMs = 0;

        Child (const std::string& program, const juce::File& home)
        {
            startMs = nowMs();
            pid = mivutest::spawnWithConfigHome (std::vector<std::string> { program }, home);
        }

        ~Child() { if (pid > 0) { kill (pid, SIGKILL); waitpid (pid, nullptr, 0); } }

        bool running()
        {
            if (pid <= 0)
                return false;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return false;
            }
            return true;
        }

        // Milliseconds from SIGTERM to the end (or -1 after 30 s, then killed).
        double terminate (int& exitStatus)
        {
            const auto sent = nowMs();
            kill (pid, SIGTERM);
            while (running() && nowMs() - sent < 30000)
                usleep (500);
            const auto took = nowMs() - sent;
            if (pid > 0)
            {
                exitStatus = -1;
                return -1;
            }
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            return took;
        }
    };

    unsigned long waitForWindow (Child& child, double& mappedMs)
    {
        while (child.running() && nowMs() - child.startMs < 60000)
        {
            if (const auto window = x11probe::mappedWindowOfProcess (child.pid))
            {
                mappedMs = nowMs() - child.startMs;
                return window;
            }
            usleep (2000);
        }
        return 0;
    }

    // MIVU_BENCH_SHOTS names a folder for pictures of the window, to see
    // what the figures were read from.
    void keepShot (unsigned long window, const juce::String& name)
    {
        const char* folder = std::getenv ("MIVU_BENCH_SHOTS");
        if (folder == nullptr)
            return;
        const auto shot = x11probe::capture (window, 0, 0, 4000, 4000);
        if (shot.pixels.empty())
            return;
        juce::Image image (juce::Image::ARGB, shot.width, shot.height, false);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                image.setPixelAt (x, y, juce::Colour (shot.pixels[(size_t) (y * shot.width + x)]));
        juce::FileOutputStream out (juce::File (folder).getChildFile (name + ".png"));
        if (out.openedOk())
        {
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }

    // Until the splash has painted the window is black; the splash is its
    // dark cover, over the whole content. The screens under it are lighter
    // at the bottom-right corner and above the content's bottom middle.
    constexpr std::uint32_t black = 0xff000000, splashColour = 0xff202128;

    bool splashShows (unsigned long window, int width, int height)
    {
        for (const auto& [x, y] : { std::pair<int, int> { width - 13, height - 9 }, { width / 2, height - 100 } })
        {
            const auto pixel = x11probe::capture (window, x, y, 1, 1);
            if (! pixel.pixels.empty() && pixel.pixels[0] != black && pixel.pixels[0] != splashColour)
                return false;
        }
        return true;
    }

    // Processor time, sampled four times a second from the window's mapping.
    class CpuWatcher
    {
    public:
        CpuWatcher (pid_t p, double start) : pid (p), startMs (start), thread ([this] { run(); }) {}
        ~CpuWatcher() { stop = true; thread.join(); }

        // Processor seconds at `ms` after exec (the last sample before it).
        double cpuAt (double ms) const
        {
            const std::lock_guard<std::mutex> l (mutex);
            double cpu = 0;
            for (const auto& [at, seconds] : samples)
                if (at <= ms)
                    cpu = seconds;
            return cpu;
        }

        // The first moment after `fromMs` from which the process used under
        // a tenth of a core for two seconds; negative while there is none.
        double quietFrom (double fromMs) const
        {
            const std::lock_guard<std::mutex> l (mutex);
            for (size_t i = 0; i < samples.size(); ++i)
            {
                if (samples[i].first < fromMs)
                    continue;
                for (size_t j = i + 1; j < samples.size(); ++j)
                    if (samples[j].first - samples[i].first >= 2000)
                    {
                        if (samples[j].second - samples[i].second < 0.2)
                            return samples[i].first;
                        break;
                    }
            }
            return -1;
        }

    private:
        void run()
        {
            while (! stop)
            {
                const auto cpu = processorSeconds (pid);
                {
                    const std::lock_guard<std::mutex> l (mutex);
                    samples.emplace_back (nowMs() - startMs, cpu);
                }
                usleep (250000);
            }
        }

        pid_t pid;
        double startMs;
        mutable std::mutex mutex;
        std::vector<std::pair<double, double>> samples;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    struct Figures
    {
        double mappedMs = 0, splashMs = 0, clickMs = 0, busyMaxMs = 0, cpu30 = 0, fillS = 0, peakMiB = 0;
        double idleCpu = 0, idleWakeups = 0, quitMs = 0, quitStatus = 0, quitFillMs = 0, quitFillStatus = 0;
    };

    // Where the settings button is, from the window's top right (below the
    // window's own title bar).
    constexpr int settingsFromRight = 32, settingsFromTop = 57;

    double clickSettings (unsigned long window)
    {
        const auto before = x11probe::capture (window, 0, 0, 4000, 4000);
        if (before.pixels.empty())
            return -1;
        const auto x = before.width - settingsFromRight, y = settingsFromTop;
        const auto command = "xdotool mousemove --window " + juce::String ((juce::int64) window) + " " + juce::String (x) + " "
                           + juce::String (y) + " click 1 >/dev/null 2>&1";
        // From xdotool's end: the click has reached the server by then.
        if (std::system (command.toRawUTF8()) != 0)
            return -1;
        const auto sent = nowMs();

        // A panel shows: a good part of the window's pixels change.
        while (nowMs() - sent < 30000)
        {
            const auto shot = x11probe::capture (window, 0, 0, 4000, 4000);
            if (shot.pixels.size() == before.pixels.size())
            {
                size_t changed = 0;
                for (size_t i = 0; i < shot.pixels.size(); i += 7)
                    changed += shot.pixels[i] != before.pixels[i] ? 1 : 0;
                if (changed * 7 > shot.pixels.size() / 10)
                    return nowMs() - sent;
            }
            usleep (2000);
        }
        return -1;
    }

    bool measureOnce (const std::string& program, int songs, int presets, bool isApplication, Figures& f, juce::String& problem)
    {
        const auto home = makeConfigHome (songs, presets);
        if (home == juce::File())
        {
            problem = "no factory content";
            return false;
        }

        {
            Child child (program, home);
            const auto window = waitForWindow (child, f.mappedMs);
            if (window == 0)
            {
                problem = "the window did not map";
                return false;
            }

            BusyWatcher busy (child.pid);
            CpuWatcher cpu (child.pid, child.startMs);

            if (isApplication)
            {
                const auto whole = x11probe::capture (window, 0, 0, 4000, 4000);
                int shots = 0;
                double lastShot = 0;
                while (splashShows (window, whole.width, whole.height) && child.running() && nowMs() - child.startMs < 300000)
                {
                    if (nowMs() - lastShot > 500)
                    {
                        keepShot (window, "splash-" + juce::String (shots++));
                        lastShot = nowMs();
                    }
                    usleep (5000);
                }
                f.splashMs = nowMs() - child.startMs;
                keepShot (window, "after-splash");
                busy.startCounting();
                f.clickMs = clickSettings (window);
                keepShot (window, "after-click");
            }
            else
            {
                f.splashMs = f.mappedMs;
                busy.startCounting();
            }

            // Past the first 30 s and quiet.
            while (child.running() && nowMs() - child.startMs < 600000
                   && (nowMs() - child.startMs < 30500 || cpu.quietFrom (f.splashMs) < 0
                       || nowMs() - child.startMs < cpu.quietFrom (f.splashMs) + 2500))
                usleep (250000);

            f.cpu30 = cpu.cpuAt (30000);
            f.fillS = cpu.quietFrom (f.splashMs) / 1000.0;

            double cpuBefore = 0, runsBefore = 0, cpuAfter = 0, runsAfter = 0;
            threadTotals (child.pid, cpuBefore, runsBefore);
            const auto idleStart = nowMs();
            usleep (10000000);
            const auto seconds = (nowMs() - idleStart) / 1000.0;
            threadTotals (child.pid, cpuAfter, runsAfter);
            f.idleCpu = 100.0 * (cpuAfter - cpuBefore) / 1e9 / seconds;
            f.idleWakeups = (runsAfter - runsBefore) / seconds;
            f.busyMaxMs = busy.longestMs();
            f.peakMiB = (double) statusKiB (child.pid, "VmHWM") / 1024.0;

            int status = 0;
            f.quitMs = child.terminate (status);
            f.quitStatus = status;
        }

        {
            Child child (program, home);
            double mapped = 0;
            if (waitForWindow (child, mapped) != 0)
            {
                usleep (1000000);
                int status = 0;
                f.quitFillMs = child.terminate (status);
                f.quitFillStatus = status;
            }
        }

        home.deleteRecursively();
        return true;
    }

    void report (benchmark::State& state, const std::string& program, int songs, int presets, bool isApplication)
    {
        if (! x11probe::prepare())
        {
            state.SkipWithError ("no X display: run under xvfb-run");
            return;
        }
        if (program.empty())
        {
            state.SkipWithError ("built without the bare window program");
            return;
        }

        Figures f;
        for (auto _ : state)
        {
            juce::String problem;
            if (! measureOnce (program, songs, presets, isApplication, f, problem))
            {
                state.SkipWithError (problem.toRawUTF8());
                return;
            }
            state.SetIterationTime (f.splashMs / 1000.0);
        }

        state.counters["songs"] = isApplication ? songs + 2 : 0;
        state.counters["presets"] = isApplication ? presets + 12 : 0;
        state.counters["mapped_ms"] = f.mappedMs;
        state.counters["splash_ms"] = f.splashMs;
        state.counters["click_ms"] = f.clickMs;
        state.counters["busy_max_ms"] = f.busyMaxMs;
        state.counters["cpu30_s"] = f.cpu30;
        state.counters["fill_s"] = f.fillS;
        state.counters["peak_rss_MiB"] = f.peakMiB;
        state.counters["idle_cpu_percent"] = f.idleCpu;
        state.counters["idle_wakeups_per_s"] = f.idleWakeups;
        state.counters["quit_ms"] = f.quitMs;
        state.counters["quit_status"] = f.quitStatus;
        state.counters["quit_fill_ms"] = f.quitFillMs;
        state.counters["quit_fill_status"] = f.quitFillStatus;
    }

    void AppStart (benchmark::State& state)
    {
        report (state, applicationPath(), (int) state.range (0), (int) state.range (1), true);
    }

    void BareWindowStart (benchmark::State& state)
    {
        report (state, floorPath(), 0, 0, false);
    }
}

BENCHMARK (BareWindowStart)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (AppStart)
    ->Args ({ 0, 0 })
    ->Args ({ 98, 0 })
    ->Args ({ 998, 0 })
    ->Args ({ 4998, 0 })
    ->Args ({ 4998, 4988 })
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
