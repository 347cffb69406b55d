// Processor time of the engine while it is connected to the scripted device
// and has nothing to do but its polls (125 ms and 1000 ms): the sum over the
// process's threads, the device's own thread left out, per second of wall
// time. Each iteration is two seconds of the connection; the counters give
// the milliseconds of processor time per second, in total and by thread
// name. The system keeps names of at most 15 characters: a thread with a
// longer one ("commsEventThread", "QuorCommSerialPortInput") goes under the
// name of the thread that started it, the main thread's or "QuorComm".

#include "engine/Mivu.h"
#include "platform/SerialPortLister.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerDeviceState.h"
#include "tests/support/PumpUntil.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <fstream>
#include <map>
#include <string>

namespace
{
    using mivutest::DevicePeer;
    using mivutest::DevicePeerDeviceState;

    // Nanoseconds each thread of the process has run, by thread name
    // (threads of one name summed). Read from /proc, so it covers threads
    // that have ended only up to their end.
    std::map<std::string, double> cpuNsByThread()
    {
        std::map<std::string, double> result;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            std::ifstream commFile (task.getChildFile ("comm").getFullPathName().toStdString());
            std::ifstream schedFile (task.getChildFile ("schedstat").getFullPathName().toStdString());
            std::string name;
            double onCpuNs = 0;

            if (std::getline (commFile, name) && (schedFile >> onCpuNs))
                result[name] += onCpuNs;
        }

        return result;
    }

    void engineIdleWhileConnected (benchmark::State& state)
    {
        DevicePeerDeviceState deviceState;
        DevicePeer peer;
        deviceState.attach (peer);
        SerialPortLister::ScopedOverride ports ([&peer] { return juce::StringArray (peer.getPath()); });

        juce::ValueTree settingsRoot { "MivuApp" }, runtimeRoot { "Runtime" };
        auto engine = std::make_unique<Mivu>();
        engine->init (settingsRoot, runtimeRoot);

        // Connected and read back (the last read-back answer is the Lead preset name).
        if (! mivutest::pumpUntil ([&]
            {
                return engine->getDeviceDetectionState() == Mivu::DeviceDetectionState::connected
                       && engine->properties.getPresetName (MivuMode::lead) == deviceState.state.presetNames[MivuMode::lead];
            }, 15000))
        {
            state.SkipWithError ("the device was not found");
            return;
        }
        mivutest::pumpFor (500);

        constexpr double windowMs = 2000;
        std::map<std::string, double> totals;
        double seconds = 0;

        for (auto _ : state)
        {
            const auto before = cpuNsByThread();
            const auto startMs = juce::Time::getMillisecondCounterHiRes();
            mivutest::pumpFor ((int) windowMs);
            const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - startMs;
            const auto after = cpuNsByThread();

            for (const auto& [name, ns] : after)
            {
                const auto it = before.find (name);
                totals[name] += ns - (it != before.end() ? it->second : 0.0);
            }
            seconds += elapsedMs / 1000.0;
            state.SetIterationTime (elapsedMs / 1000.0);
        }

        // The device is not the engine.
        totals.erase ("DevicePeer");

        double all = 0;
        for (const auto& [name, ns] : totals)
            all += ns;

        if (seconds > 0)
        {
            state.counters["cpu_ms_per_s"] = all / 1e6 / seconds;

            for (const auto& [name, ns] : totals)
                if (ns > 0)
                    state.counters[name + "_ms_per_s"] = ns / 1e6 / seconds;
        }

        engine.reset();
        mivutest::pumpFor (10);
    }
}

BENCHMARK (engineIdleWhileConnected)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
