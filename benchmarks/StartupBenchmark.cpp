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

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace
{
    Display* display()
    {
        static Display* d = []
        {
            // Windows come and go while they are looked at: a query of one
            // just destroyed fails, and is simply not counted.
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
            auto* opened = XOpenDisplay (nullptr);
            // The atoms a window manager would have made; JUCE only looks them up.
            if (opened != nullptr)
                for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                                    "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                                    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_ALLOWED_ACTIONS",
                                    "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS" })
                    XInternAtom (opened, name, False);
            return opened;
        }();
        return d;
    }

    std::string applicationPath()
    {
        if (const char* chosen = std::getenv ("MIVU_APPLICATION"))
            return chosen;
        return MIVU_APPLICATION;
    }

    // A viewable top-level window of the process, 0 while there is none.
    Window mappedWindowOf (pid_t pid)
    {
        auto* d = display();
        const Atom pidAtom = XInternAtom (d, "_NET_WM_PID", False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count))
        {
            for (unsigned int i = 0; i < count && found == 0; ++i)
            {
                XWindowAttributes attributes;
                if (! XGetWindowAttributes (d, children[i], &attributes) || attributes.map_state != IsViewable)
                    continue;

                Atom type = 0;
                int format = 0;
                unsigned long items = 0, left = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty (d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left, &data) == Success
                    && data != nullptr)
                {
                    if (items == 1 && (pid_t) *reinterpret_cast<unsigned long*> (data) == pid)
                        found = children[i];
                    XFree (data);
                }
            }

            if (children != nullptr)
                XFree (children);
        }

        return found;
    }

    void askToClose (Window window)
    {
        auto* d = display();
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (d, window, False, NoEventMask, &event);
        XFlush (d);
    }

    struct Run
    {
        pid_t pid = -1;
        double startMs = 0;
        Window window = 0;
        double mappedAfterMs = -1;

        explicit Run (const juce::File& configHome)
        {
            startMs = juce::Time::getMillisecondCounterHiRes();
            pid = mivutest::spawnWithConfigHome (applicationPath(), configHome);

            while (pid > 0 && juce::Time::getMillisecondCounterHiRes() - startMs < 60000)
            {
                if ((window = mappedWindowOf (pid)) != 0)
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
                askToClose (window);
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
        if (display() != nullptr)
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
