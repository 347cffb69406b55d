// What the idle application costs, watched from outside: processor time and
// wake-ups per second of the real application binary, summed over its
// threads, once without a device and once connected to the scripted device
// with nothing to do but its polls. A wake-up is a time the system put one
// of its threads on a processor (the run count of /proc/<pid>/task/*/schedstat);
// processor time of the child processes it waited for (a firmware tool's
// listing) is counted apart. The counters per thread name show who wakes.
//
// The application runs in a mount namespace of its own whose /dev holds no
// USB modem port but the scripted device's (as /dev/ttyACM0), so ports that
// other programs on the machine offer are never seen. That needs root (or
// the right to make namespaces) and the unshare tool; without them the
// benchmark is skipped. Needs an X display with a window manager's atoms, as
// the start-up benchmark does:  xvfb-run -a -s "-screen 0 1280x800x24" <this>.
// MIVU_APPLICATION picks the binary, as for the start-up benchmark. A bare
// JUCE window (JuceWindowFloor.cpp) is measured the same way, as the floor
// that the framework itself sets on this display.

#include "tests/support/ChildWithConfigHome.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerDeviceState.h"
#include "tests/support/UniqueTempFolder.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>


namespace
{
    using mivutest::DevicePeer;
    using mivutest::DevicePeerDeviceState;

    constexpr double settleSeconds = 12;
    constexpr double windowSeconds = 10;

    std::string applicationPath()
    {
        if (const char* chosen = std::getenv ("MIVU_APPLICATION"))
            return chosen;
        return MIVU_APPLICATION;
    }

    // A /dev of the machine's entries less its USB modem ports, plus
    // ttyACM0 -> $1 when a port is given; then the program in $2.
    const char* const privateDevScript = R"(
set -e
mount --make-rprivate /
d=$(mktemp -d)
mount -t tmpfs tmpfs "$d"
for e in /dev/*; do
  n=${e##*/}
  case $n in ttyACM*) continue;; esac
  if [ -L "$e" ]; then cp -P "$e" "$d/$n"
  elif [ -d "$e" ]; then mkdir "$d/$n"; mount --rbind "$e" "$d/$n"
  else touch "$d/$n"; mount --bind "$e" "$d/$n"; fi
done
if [ -n "$1" ]; then ln -s "$1" "$d/ttyACM0"; fi
mount --move "$d" /dev
exec "$2"
)";

    struct Application
    {
        pid_t pid = -1;
        juce::File home = mivutest::makeUniqueTempFolder ("mivu-app-idle-bench");

        Application (const juce::String& port, const std::string& program)
        {
            pid = mivutest::spawnWithConfigHome ({ "/usr/bin/unshare", "-m", "/bin/sh", "-c", privateDevScript,
                                                   "mivu-app-idle", port.toStdString(), program },
                                                 home);
        }

        ~Application()
        {
            if (pid > 0)
            {
                kill (pid, SIGTERM);
                for (int i = 0; i < 500 && waitpid (pid, nullptr, WNOHANG) != pid; ++i)
                    usleep (10000);
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
            home.deleteRecursively();
        }

        bool isRunning() const { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0; }
    };

    struct ThreadTimes
    {
        double onCpuNs = 0;
        double runs = 0;
    };

    // By thread name; threads of one name summed.
    std::map<std::string, ThreadTimes> threadTimes (pid_t pid)
    {
        std::map<std::string, ThreadTimes> result;

        for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto name = task.getChildFile ("comm").loadFileAsString().trim().replaceCharacter (' ', '_');
            const auto fields = juce::StringArray::fromTokens (task.getChildFile ("schedstat").loadFileAsString(), true);

            if (name.isEmpty() || fields.size() < 3)
                continue;

            auto& times = result[name.toStdString()];
            times.onCpuNs += fields[0].getDoubleValue();
            times.runs += fields[2].getDoubleValue();
        }

        return result;
    }

    // Processor seconds of the children the process has waited for.
    double childrenSeconds (pid_t pid)
    {
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        // Trimmed: a leading blank would give an empty first field.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), true);
        return (double) (fields[13].getLargeIntValue() + fields[14].getLargeIntValue()) / (double) sysconf (_SC_CLK_TCK);
    }

    // The program itself, below unshare and the shell it execs into (the
    // system keeps the first 15 bytes of its name).
    pid_t programPid (pid_t launched, const std::string& program)
    {
        const auto comm = juce::File ("/proc/" + juce::String (launched) + "/comm").loadFileAsString().trim();
        return comm == juce::File (program).getFileName().substring (0, 15) ? launched : -1;
    }

    void measure (benchmark::State& state, const juce::String& port, const std::function<bool()>& ready,
                  const std::string& program = applicationPath())
    {
        for (auto _ : state)
        {
            Application app (port, program);
            pid_t pid = -1;
            const auto start = juce::Time::getMillisecondCounterHiRes();

            while (app.isRunning() && pid < 0 && juce::Time::getMillisecondCounterHiRes() - start < 10000)
            {
                pid = programPid (app.pid, program);
                usleep (20000);
            }

            if (pid < 0)
            {
                state.SkipWithError ("the application did not start (needs unshare, root and an X display)");
                return;
            }

            while (juce::Time::getMillisecondCounterHiRes() - start < settleSeconds * 1000 || ! ready())
            {
                if (! app.isRunning() || juce::Time::getMillisecondCounterHiRes() - start > 60000)
                {
                    state.SkipWithError ("the application did not settle");
                    return;
                }
                usleep (50000);
            }

            const auto before = threadTimes (pid);
            const auto childrenBefore = childrenSeconds (pid);
            const auto windowStart = juce::Time::getMillisecondCounterHiRes();
            usleep ((useconds_t) (windowSeconds * 1e6));
            const auto seconds = (juce::Time::getMillisecondCounterHiRes() - windowStart) / 1000.0;
            const auto after = threadTimes (pid);
            const auto children = childrenSeconds (pid) - childrenBefore;
            state.SetIterationTime (seconds);

            double cpuNs = 0, runs = 0;
            for (const auto& [name, times] : after)
            {
                const auto it = before.find (name);
                const auto ns = times.onCpuNs - (it != before.end() ? it->second.onCpuNs : 0.0);
                const auto n = times.runs - (it != before.end() ? it->second.runs : 0.0);
                cpuNs += ns;
                runs += n;

                if (n / seconds >= 1)
                {
                    state.counters[name + "_ms_per_s"] = ns / 1e6 / seconds;
                    state.counters[name + "_wakeups_per_s"] = n / seconds;
                }
            }

            state.counters["cpu_percent"] = 100.0 * cpuNs / 1e9 / seconds;
            state.counters["wakeups_per_s"] = runs / seconds;
            state.counters["children_cpu_percent"] = 100.0 * children / seconds;
        }
    }

    void appIdleWithoutDevice (benchmark::State& state)
    {
        measure (state, {}, [] { return true; });
    }

    void appIdleConnected (benchmark::State& state)
    {
        DevicePeerDeviceState deviceState;
        DevicePeer peer;
        deviceState.attach (peer);

        // Connected and read back once the transport poll comes in.
        const auto polled = [&peer]
        {
            for (const auto& r : peer.getReceived())
                if (r.type() == 2 && r.group() == 7 && r.id() == 1)
                    return true;
            return false;
        };

        measure (state, peer.getPath(), polled);
    }

    // What the framework alone costs on this display: the part of the
    // figures above that no change of ours can take away.
    void frameworkWindowIdle (benchmark::State& state)
    {
       #ifdef MIVU_FLOOR_APPLICATION
        measure (state, {}, [] { return true; }, MIVU_FLOOR_APPLICATION);
       #else
        state.SkipWithError ("built without the bare window program");
       #endif
    }
}

BENCHMARK (frameworkWindowIdle)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (appIdleWithoutDevice)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (appIdleConnected)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (1);
