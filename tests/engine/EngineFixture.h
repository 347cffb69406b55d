#pragma once

#include "engine/Mivu.h"
#include "foundation/QuorLogger.h"
#include "tests/engine/FakeQuorComm.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace enginetest
{
    // Collects every log line the process writes: one logger installed once
    // and kept for the life of the test process.
    struct CapturingLogger : juce::Logger
    {
        static CapturingLogger& get()
        {
            static CapturingLogger* instance = []
            {
                auto* l = new CapturingLogger();
                QuorLogger::setCurrentLogger (l);
                return l;
            }();
            return *instance;
        }

        void logMessage (const juce::String& message) override
        {
            std::lock_guard<std::mutex> l (mutex);
            lines.push_back (message);
        }

        // Lines that contain the text, after the writer's buffer is flushed.
        juce::StringArray linesContaining (const juce::String& text)
        {
            QuorLogger::flushProcessLog();
            std::lock_guard<std::mutex> l (mutex);
            juce::StringArray found;
            for (auto& line : lines)
                if (line.contains (text))
                    found.add (line);
            return found;
        }

        void clear()
        {
            QuorLogger::flushProcessLog();
            std::lock_guard<std::mutex> l (mutex);
            lines.clear();
        }

        std::mutex mutex;
        // A std container: this logger lives to the end of the process, past
        // JUCE's leak check.
        std::vector<juce::String> lines;
    };

    // A running engine over two fake links, with polling paused so that only
    // the test's own commands travel.
    class EngineFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            logger.clear();
            auto serialLink = std::make_unique<FakeQuorComm> (serialCommType);
            auto midiLink = std::make_unique<FakeQuorComm> (midiCommType);
            serial = serialLink.get();
            midi = midiLink.get();
            engine = std::make_unique<Mivu> (std::move (serialLink), std::move (midiLink));
            engine->pollingEnabled = false;
        }

        void TearDown() override
        {
            engine.reset();
            // Let posted work of the destroyed engine run (and do nothing).
            mivutest::pumpFor (10);
        }

        void startEngine()
        {
            engine->init (settingsRoot, runtimeRoot);
        }

        void startConnected()
        {
            startEngine();
            engine->setDeviceDetectionState (Mivu::DeviceDetectionState::connected);
        }

        // The queued send events' names, in queue order.
        juce::StringArray queuedEventNames()
        {
            juce::StringArray names;
            const juce::ScopedLock sl (engine->sendQueueLock);
            for (auto& event : engine->sendQueue)
                names.add (event.name);
            return names;
        }

        // Nothing queued and nothing in flight.
        bool sendQueueIdle()
        {
            const juce::ScopedLock sl (engine->sendQueueLock);
            return engine->sendQueue.empty() && ! engine->sendEventBusy;
        }

        bool waitForWrites (FakeQuorComm& link, size_t count, int timeoutMs = 5000)
        {
            return mivutest::pumpUntil ([&] { return link.numWrites() >= count; }, timeoutMs);
        }

        // An own send event that records every action it is called with.
        struct Recorder
        {
            std::mutex mutex;
            std::vector<Mivu::SendQueueAction> actions;

            std::vector<Mivu::SendQueueAction> get()
            {
                std::lock_guard<std::mutex> l (mutex);
                return actions;
            }
        };

        std::function<void (Mivu::SendQueueAction)> recordingAction (std::shared_ptr<Recorder> recorder,
                                                                     std::vector<juce::uint8> payload)
        {
            auto* e = engine.get();
            return [recorder, payload, e] (Mivu::SendQueueAction a)
            {
                {
                    std::lock_guard<std::mutex> l (recorder->mutex);
                    recorder->actions.push_back (a);
                }
                if (a == Mivu::SendQueueAction::send)
                    e->sendCommandPayload (payload, true, true, static_cast<CommsSignatureVersion> (0));
            };
        }

        CapturingLogger& logger = CapturingLogger::get();
        juce::ValueTree settingsRoot { "MivuApp" };
        juce::ValueTree runtimeRoot { "Runtime" };
        FakeQuorComm* serial = nullptr;
        FakeQuorComm* midi = nullptr;
        std::unique_ptr<Mivu> engine;
    };
}
