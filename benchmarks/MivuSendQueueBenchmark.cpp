// One command through the engine and back: queued, taken by the send thread,
// written, answered, matched on the comms-event thread and completed. Over a
// link that answers inside its write (the engine's own cost) and over the
// serial link to the scripted device on a pseudo-terminal.

#include "engine/Mivu.h"
#include "link/QuorCommSerial.h"
#include "tests/engine/FakeQuorComm.h"
#include "tests/support/SerialLinkBehindDetection.h"
#include "tests/support/DevicePeer.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace
{
    // Queues one set command and waits until the engine has completed it.
    bool roundTrip (Mivu& engine, std::atomic<int>& completed)
    {
        const int target = completed.load() + 1;
        engine.addToSendQueue ([&engine, &completed] (Mivu::SendQueueAction a)
        {
            if (a == Mivu::SendQueueAction::send)
                engine.sendCommandPayload ({ 3, 7, 0, 7, 0x27, 0x10 }, true, true, static_cast<CommsSignatureVersion> (0));
            else if (a == Mivu::SendQueueAction::done_success)
                ++completed;
        }, "queueTempoCommand", Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));

        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (completed.load() < target)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    void startEngine (Mivu& engine, juce::ValueTree& settings, juce::ValueTree& runtime)
    {
        engine.init (settings, runtime);
        engine.pollingEnabled = false;
        engine.setDeviceDetectionState (Mivu::DeviceDetectionState::connected);
    }

    void engineOverAnsweringLink (benchmark::State& state)
    {
        auto serialLink = std::make_unique<FakeQuorComm> (serialCommType);
        auto* link = serialLink.get();
        link->onWrite = [link] (const FakeQuorComm::Write& w) { link->injectAck (w.sequenceNumber); };

        juce::ValueTree settings ("MivuApp"), runtime ("Runtime");
        Mivu engine (std::move (serialLink), std::make_unique<FakeQuorComm> (midiCommType));
        startEngine (engine, settings, runtime);

        std::atomic<int> completed { 0 };
        for (auto _ : state)
            if (! roundTrip (engine, completed))
            {
                state.SkipWithError ("command not completed");
                return;
            }
    }

    void engineOverSerialLink (benchmark::State& state)
    {
        mivutest::DevicePeer peer;
        enginetest::SerialLinkBehindDetection linkBehindDetection;
        juce::ValueTree settings ("MivuApp"), runtime ("Runtime");
        Mivu engine;
        engine.init (settings, runtime);
        engine.pollingEnabled = false;

        if (! linkBehindDetection.open (engine, peer.getPath(), 3000))
        {
            state.SkipWithError ("link did not open");
            return;
        }

        std::atomic<int> completed { 0 };
        for (auto _ : state)
            if (! roundTrip (engine, completed))
            {
                state.SkipWithError ("command not completed");
                return;
            }

        engine.getSerialLink()->close();
    }
}

BENCHMARK (engineOverAnsweringLink)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (engineOverSerialLink)->Unit (benchmark::kMicrosecond)->UseRealTime();
