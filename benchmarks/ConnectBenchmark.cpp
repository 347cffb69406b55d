// Time from a device's serial port appearing to "connectedStatus" 1: the
// scripted device on a pseudo-terminal answers the system information at
// once, and the port lister gives its path while it is plugged in. Each
// iteration unplugs the device, waits for the disconnection, waits a while
// longer and plugs it in again. Detection lists the ports every 250 ms while
// no device is found; the extra waits spread the moment the port appears over
// that pause, as a user plugging in a cable would.

#include "engine/Mivu.h"
#include "firmware/FirmwareUpdaterService.h"
#include "platform/SerialPortLister.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/PumpUntil.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

namespace
{
    void timeToConnected (benchmark::State& state)
    {
        mivutest::DevicePeer peer;
        peer.setGetReply (1, 1, { 1, 2, 3, 0x01, 0x08 });
        SerialPortLister::ScopedOverride ports ([&peer]
        {
            const auto path = peer.getPath();
            return path.isEmpty() ? juce::StringArray() : juce::StringArray (path);
        });

        juce::ValueTree settings ("MivuApp"), runtime ("Runtime");
        auto engine = std::make_unique<Mivu>();
        engine->init (settings, runtime);
        engine->pollingEnabled = false;

        // The moment the status write lands on the message thread.
        double connectedAtMs = 0;
        MivuProperties watcher;
        watcher.wrap (runtime.getChildWithName ("Mivu"));
        watcher.onConnectionStatusChange = [&] (MivuProperties::ConnectionStatus s)
        {
            if (s == MivuProperties::connected)
                connectedAtMs = juce::Time::getMillisecondCounterHiRes();
        };
        watcher.startListening();

        const auto status = [&] { return (int) runtime.getChildWithName ("Mivu").getProperty ("connectedStatus"); };

        if (! mivutest::pumpUntil ([&] { return status() == 1; }, 10000))
        {
            state.SkipWithError ("the device was never found");
            return;
        }

        std::vector<double> samples;
        int iteration = 0;
        for (auto _ : state)
        {
            peer.unplug();
            if (! mivutest::pumpUntil ([&] { return status() == 0; }, 10000))
            {
                state.SkipWithError ("the unplug was not noticed");
                break;
            }

            // 0 to 487 ms in steps that do not line up with the 250 ms pause.
            mivutest::pumpFor ((iteration++ * 37) % 500);

            connectedAtMs = 0;
            const auto pluggedAtMs = juce::Time::getMillisecondCounterHiRes();
            peer.replug();
            if (! mivutest::pumpUntil ([&] { return connectedAtMs > 0; }, 10000))
            {
                state.SkipWithError ("the device was not found again");
                break;
            }

            const auto elapsedMs = connectedAtMs - pluggedAtMs;
            samples.push_back (elapsedMs);
            state.SetIterationTime (elapsedMs / 1000.0);
        }

        if (! samples.empty())
        {
            std::sort (samples.begin(), samples.end());
            state.counters["median_ms"] = samples[samples.size() / 2];
            state.counters["min_ms"] = samples.front();
            state.counters["max_ms"] = samples.back();
        }

        engine.reset();
        mivutest::pumpFor (10);
        FirmwareUpdaterService::resetInstance();
    }
}

BENCHMARK (timeToConnected)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (30);
