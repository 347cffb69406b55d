// Fuzzes the engine's answer handling: arbitrary payloads arrive through a
// link, as a device's answers do, at a real engine whose threads run, so the
// acknowledgement and get-reply parsing, every get-reply handler and the
// steps that follow an answer (blob transfers, read-backs, their decoders on
// the message thread) see arbitrary data.
//
// Input: [setup][then records of [sequence choice][length][payload bytes]].
//  - setup bit 0: the engine waits for the system information (as after a
//    port opened) instead of being connected; bits 1..: which work is queued
//    first, so the answers meet a command in flight of that kind;
//  - sequence choice: below 0xC0 the sequence number of the frame in flight,
//    else a number near it or any number at all.
//
// Properties: no crash, no read outside a buffer (the sanitisers), no hang:
// each input ends with the engine's queues emptied, and the engine stays
// able to send and complete a command.

#include "engine/Mivu.h"
#include "foundation/QuorLogger.h"
#include "platform/SerialPortLister.h"

#include "tests/fuzz/EngineFuzzLink.h"
#include "tests/fuzz/FuzzCheck.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;
    using State = Mivu::DeviceDetectionState;

    struct Rig
    {
        Rig()
        {
            auto serial = std::make_unique<EngineFuzzLink> (serialCommType);
            auto midi = std::make_unique<EngineFuzzLink> (midiCommType);
            link = serial.get();
            engine = std::make_unique<Mivu> (std::move (serial), std::move (midi));
            engine->pollingEnabled = false;
            engine->init (settingsRoot, runtimeRoot);
            // Only the answers move the connection state here: no port walk,
            // no firmware-mode check with its child processes.
            engine->detectionEnabled = false;
            engine->deviceDetectionThread.stopThread (2000);
            engine->dfuCheckThread.signalThreadShouldExit();
            engine->dfuCheckThread.wakeUp.signal();
            engine->dfuCheckThread.stopThread (2000);
        }

        // The machine's own serial ports stay out of it whatever detection does.
        SerialPortLister::ScopedOverride noPorts { [] { return juce::StringArray(); } };
        juce::ValueTree settingsRoot { "MivuApp" };
        juce::ValueTree runtimeRoot { "Runtime" };
        EngineFuzzLink* link = nullptr;
        std::unique_ptr<Mivu> engine;
    };

    Rig* rig = nullptr;

    // Runs the message loop until everything posted before the call has run.
    void drainMessageThread()
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });

        auto* mm = juce::MessageManager::getInstance();
        const auto end = juce::Time::getMillisecondCounter() + fuzzHangGuardMs;
        while (! done->load())
        {
            FUZZ_HANG_GUARD (juce::Time::getMillisecondCounter() < end, "draining the message thread");
            mm->runDispatchLoopUntil (0);
        }
    }

    // Waits until the comms-event thread has handled everything queued so far.
    void drainCommsEvents (Mivu& engine)
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        engine.queueCommsEvent ([done] { *done = true; });

        const auto end = juce::Time::getMillisecondCounter() + fuzzHangGuardMs;
        while (! done->load())
        {
            FUZZ_HANG_GUARD (juce::Time::getMillisecondCounter() < end, "draining the comms-event thread");
            std::this_thread::yield();
        }
    }

    bool queueEmpty (Mivu& engine)
    {
        const juce::ScopedLock sl (engine.sendQueueLock);
        return engine.sendQueue.empty();
    }

    // Gives the send thread a moment to put the next queued command in flight.
    void waitForNextSend (Mivu& engine)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 20.0;
        while (! engine.sendEventBusy.load() && ! queueEmpty (engine) && juce::Time::getMillisecondCounterHiRes() < end)
            std::this_thread::yield();

        // The frame of a command in flight is written just after it moved.
        while (engine.sendEventBusy.load() && rig->link->lastWrittenSequence.load() != (int) engine.expectedSequenceNumber.load()
               && juce::Time::getMillisecondCounterHiRes() < end)
            std::this_thread::yield();
    }

    Mivu::BulkTransferOperation readOperation (juce::uint16 blobType, Bytes request)
    {
        Mivu::BulkTransferOperation op;
        op.blobType = blobType;
        op.pull = true;
        op.blocks.push_back (std::move (request));
        op.onDone = [] (Mivu::BulkTransferOperation::Blocks) {};
        return op;
    }

    void queueTransfer (Mivu& engine, Mivu::BulkTransferOperation op)
    {
        {
            const juce::ScopedLock sl (engine.bulkTransferLock);
            engine.bulkTransferQueue.push_back (std::move (op));
        }
        engine.initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "fuzz");
    }

    // Work that leaves a command of a given kind in flight for the answers.
    void queueSetup (Mivu& engine, int choice)
    {
        const auto mode = (MivuMode::ModeId) (choice % 4);

        switch (choice % 12)
        {
            case 0: break;   // answers with nothing in flight
            case 1: engine.queueGetCommand (MivuCommands::requestTransportState, [] {}); break;
            case 2: engine.queueGetCommand (MivuCommands::requestLooperCrcs, [] {}); break;
            case 3:
            {
                Mivu::BulkTransferOperation op;
                op.blobType = TYPE_ML_DATA_XFER;
                op.saveCmdId = (choice & 0x10) ? 8 : BulkTransferOperation::noSaveStep;
                op.blocks.push_back (Bytes (300, (juce::uint8) choice));
                queueTransfer (engine, std::move (op));
                break;
            }
            case 4: queueTransfer (engine, readOperation (TYPE_ML_DATA_XFER, { 0, 0, 2, 0, 0, 0, 0, 0, 2, 0 })); break;
            case 5: engine.queueRequestPresetPieces (mode); break;
            case 6: engine.queueRequestPatchData(); break;
            case 7: engine.queueRequestSongData(); break;
            case 8:
                for (auto& event : engine.connectionEvents)
                    event();
                break;
            case 9: engine.queueRequestLooperMetadata (mode); break;
            case 10: engine.queueRequestBezierCurves (mode); break;
            case 11: engine.queueIncrementSeekerVersion(); break;
        }
    }

    // Ends everything the input left behind, as a lost connection would.
    void resetEngine (Mivu& engine)
    {
        drainCommsEvents (engine);
        {
            const juce::ScopedLock active (engine.activeSendEventLock);
            const juce::ScopedLock queue (engine.sendQueueLock);
            engine.sendQueue.clear();
            engine.resetActiveSendEvent();
        }
        engine.abandonBulkTransfers();
        engine.stopBulkTransferWatchdog();

        for (auto* flag : { &engine.activeModeInFlight, &engine.transportStateInFlight, &engine.tempoInFlight,
                            &engine.looperCrcsInFlight, &engine.batteryInFlight, &engine.anyEventsInLooperInFlight,
                            &engine.ampVolumeInFlight })
            *flag = false;

        engine.detectionEnabled = false;
        drainMessageThread();
    }

    void describeQueue (Mivu& engine)
    {
        const juce::ScopedLock active (engine.activeSendEventLock);
        const juce::ScopedLock queue (engine.sendQueueLock);
        std::fprintf (stderr, "in flight: %s (busy %d, expected %d, last written %d); queued:",
                      engine.activeSendEvent.name.toRawUTF8(), (int) engine.sendEventBusy.load(),
                      (int) engine.expectedSequenceNumber.load(), rig->link->lastWrittenSequence.load());
        for (auto& event : engine.sendQueue)
            std::fprintf (stderr, " [%s]", event.name.toRawUTF8());
        std::fprintf (stderr, "\n");
    }

    // After any input the engine still sends a command and completes it on
    // its acknowledgement.
    void checkStillWorks (Mivu& engine)
    {
        engine.setDeviceDetectionState (State::connected);
        auto completed = std::make_shared<std::atomic<bool>> (false);

        auto actions = std::make_shared<std::atomic<int>> (0);

        // Counted before the command is queued: the send thread may write it
        // before addToSendQueue returns.
        auto answeredWrites = rig->link->writes.load();
        engine.addToSendQueue ([&engine, completed, actions] (Mivu::SendQueueAction a)
        {
            *actions = *actions * 10 + 1 + (int) a;
            if (a == Mivu::SendQueueAction::send)
                engine.sendCommandPayload (Mivu::buildCommandPayload (Mivu::TYPE_SET, Mivu::GROUP_CONFIG, 1, { 1 }),
                                           true, true, static_cast<CommsSignatureVersion> (0));
            else if (a == Mivu::SendQueueAction::done_success)
                *completed = true;
        }, "fuzz check", Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));

        const auto end = juce::Time::getMillisecondCounter() + fuzzHangGuardMs;
        while (! completed->load())
        {
            if (juce::Time::getMillisecondCounter() >= end)
            {
                std::fprintf (stderr, "check actions %d, state %d\n", actions->load(), (int) engine.getDeviceDetectionState());
                describeQueue (engine);
            }
            FUZZ_HANG_GUARD (juce::Time::getMillisecondCounter() < end, "the command after the input");
            waitForNextSend (engine);

            // Only a frame written since the last answer is answered: an
            // answer that overtook its frame would name the one before, which
            // the engine rightly takes for a late answer.
            const auto writes = rig->link->writes.load();
            const auto expected = engine.expectedSequenceNumber.load();
            if (engine.sendEventBusy.load() && writes != answeredWrites
                && rig->link->lastWrittenSequence.load() == (int) expected)
            {
                answeredWrites = writes;
                rig->link->deliver ({ Mivu::TYPE_ACK, 0, 0 }, expected);
                drainCommsEvents (engine);
            }
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The fuzzer's thread is the message thread. One engine serves every
    // input: its threads run across inputs.
    juce::initialiseJuce_GUI();

    struct QuietLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
    QuorLogger::setCurrentLogger (new QuietLogger());

    rig = new Rig();

    // Starting a timer builds JUCE's timer thread, and with it the registry of
    // objects deleted at shutdown, before the handler below is registered: so
    // the registry outlives the handler that empties it.
    {
        struct Nudge : juce::Timer { void timerCallback() override {} } nudge;
        nudge.startTimer (1000);
        nudge.stopTimer();
    }

    // The engine stops its threads before the framework goes.
    std::atexit ([]
    {
        delete rig;
        rig = nullptr;
        juce::shutdownJuce_GUI();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& engine = *rig->engine;
    const auto setup = data[0];

    if (setup & 1)
    {
        engine.setDeviceDetectionState (State::waitingForSystemInfo);
        engine.queueRequestSystemInfo();
    }
    else
    {
        engine.setDeviceDetectionState (State::connected);
        queueSetup (engine, setup >> 1);
    }

    size_t at = 1;
    while (at + 2 <= size)
    {
        const auto choice = data[at];
        const size_t length = std::min<size_t> (data[at + 1] == 0xFF && at + 3 < size ? 256 + data[at + 2] : data[at + 1],
                                                size - at - 2);
        const auto* begin = data + at + 2;
        at += 2 + length;

        if (length == 0)
            continue;

        waitForNextSend (engine);
        const auto expected = engine.expectedSequenceNumber.load();
        juce::uint8 sequence = expected;
        if (choice >= 0xF0)
            sequence = (juce::uint8) (choice - 0xF0 + 1 + expected);     // a later one
        else if (choice >= 0xE0)
            sequence = (juce::uint8) (expected - (choice - 0xE0 + 1));   // an earlier one
        else if (choice >= 0xC0)
            sequence = begin[0];

        rig->link->deliver (Bytes (begin, begin + length), sequence);
        drainCommsEvents (engine);
        drainMessageThread();
    }

    resetEngine (engine);
    checkStillWorks (engine);
    resetEngine (engine);

    QuorLogger::flushProcessLog();
    return 0;
}
