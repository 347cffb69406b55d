// The engine against a device that misbehaves for a long run: over the
// application's serial link to a peer on a pseudo-terminal that loses, garbles,
// delays and refuses answers at random and is unplugged every few seconds,
// while the engine reads the device back, polls it and pushes and pulls blobs.
//
//   MIVU_SOAK_SECONDS   length of the run (default 60)
//   MIVU_SOAK_SEED      the fault pattern (default: from the clock; printed)
//   MIVU_SOAK_FAULT_PERCENT  scales every fault's chance (default 100)

#include "engine/Mivu.h"
#include "platform/SerialPortLister.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerBlobStore.h"
#include "tests/support/DevicePeerDeviceState.h"
#include "tests/support/DevicePeerFaults.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

using mivutest::DevicePeer;
using mivutest::DevicePeerBlobStore;
using mivutest::DevicePeerDeviceState;
using mivutest::DevicePeerFaults;
using Bytes = std::vector<juce::uint8>;
using State = Mivu::DeviceDetectionState;

namespace
{
    juce::int64 environmentNumber (const char* name, juce::int64 fallback)
    {
        if (const char* text = std::getenv (name); text != nullptr && *text != 0)
            return juce::String (text).getLargeIntValue();
        return fallback;
    }

    struct ProcessSample
    {
        double timeMs = 0;
        int threads = 0;
        juce::int64 rssKb = 0;
    };

    ProcessSample sampleProcess()
    {
        ProcessSample s;
        s.timeMs = juce::Time::getMillisecondCounterHiRes();
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
        {
            if (line.rfind ("Threads:", 0) == 0)
                s.threads = std::atoi (line.c_str() + 8);
            else if (line.rfind ("VmRSS:", 0) == 0)
                s.rssKb = std::atoll (line.c_str() + 6);
        }
        return s;
    }

    constexpr juce::uint16 blobType = TYPE_ML_DATA_XFER;
    // The engine's stall watchdog closes the link after this long without a
    // command leaving.
    constexpr double stallLimitMs = 5000.0;

    // Counts the toggles of one trigger property of the device tree, and
    // notices the stall watchdog among the critical comms errors.
    struct TreeWatcher : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property == MivuProperties::ReportCriticalCommsErrorPropertyId)
            {
                ++criticalErrors;
                for (const auto& message : MivuProperties::getCriticalCommsErrors())
                    if (message.contains ("Comms has stalled"))
                        stallReported = true;
            }
            else if (property == MivuProperties::TriggerLoadPresetCompletePropertyId
                     || property == MivuProperties::TriggerLoadSongCompletePropertyId)
            {
                ++triggersFired;
            }
        }

        juce::uint64 criticalErrors = 0;
        juce::uint64 triggersFired = 0;
        bool stallReported = false;
    };
}

class EngineSoak : public ::testing::Test
{
protected:
    struct Push
    {
        int index = 0;
        int part = 0;
        Bytes data;
        juce::uint64 errorsAtStart = 0;
        bool started = false;
    };

    struct Pull
    {
        int index = 0;
        Bytes expected;
    };

    void SetUp() override
    {
        seed = environmentNumber ("MIVU_SOAK_SEED", juce::Time::currentTimeMillis() & 0x7fffffff);
        seconds = (double) environmentNumber ("MIVU_SOAK_SECONDS", 60);
        std::printf ("[ soak     ] seed %lld, %.0f s (repeat with MIVU_SOAK_SEED=%lld)\n",
                     (long long) seed, seconds, (long long) seed);
        std::fflush (stdout);
        RecordProperty ("seed", std::to_string (seed));
        random.setSeed (seed + 1);

        DevicePeerFaults::Settings settings;
        settings.seed = seed;
        const auto scale = (double) environmentNumber ("MIVU_SOAK_FAULT_PERCENT", 100) / 100.0;
        for (auto* chance : { &settings.lostRequestChance, &settings.lostAnswerChance, &settings.corruptCrcChance,
                              &settings.wrongSequenceChance, &settings.delayChance, &settings.errorAckChance })
            *chance *= scale;
        faults = std::make_unique<DevicePeerFaults> (settings);

        deviceState.attach (peer);
        faults->attach (peer, store.scriptInFrontOf (deviceState), deviceState.getReplies());
        store.setMaxPayload (deviceState.state.maxPacketSize - 8);

        engine = std::make_unique<Mivu>();
        engine->init (settingsRoot, runtimeRoot);
        // A listener belongs to the tree object it was added to: keep one.
        watchedTree = deviceTree();
        watchedTree.addListener (&watcher);
    }

    void TearDown() override
    {
        watchedTree.removeListener (&watcher);
        engine.reset();
        mivutest::pumpFor (10);
    }

    juce::ValueTree deviceTree() const { return runtimeRoot.getChildWithName ("Mivu"); }
    bool connected() const { return (int) deviceTree().getProperty (MivuProperties::ConnectionStatusPropertyId) == 1; }

    void fail (const juce::String& what)
    {
        failures.add (what);
        ADD_FAILURE() << what << " (seed " << seed << ")";
    }

    // Every pass of the message loop also watches the send queue: while the
    // engine is connected the command in flight changes, or the queue is
    // empty, within the stall limit.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        return mivutest::pumpUntil ([&]
        {
            watchSendQueue();
            sampleIfDue();
            return condition();
        }, timeoutMs);
    }

    // The loop for a fixed time, watching as above.
    void pumpWatchingFor (int milliseconds)
    {
        mivutest::pumpUntilOrFor ([&]
        {
            watchSendQueue();
            sampleIfDue();
            return false;
        }, milliseconds);
    }

    void watchSendQueue()
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        juce::Uuid active;
        bool busy, queued;
        juce::String name;
        {
            const juce::ScopedLock al (engine->activeSendEventLock);
            const juce::ScopedLock ql (engine->sendQueueLock);
            busy = engine->sendEventBusy.load();
            active = engine->activeSendEvent.id;
            name = engine->activeSendEvent.name;
            queued = ! engine->sendQueue.empty();
        }

        if (engine->getDeviceDetectionState() != State::connected || ! (busy || queued) || active != lastActive)
        {
            lastActive = active;
            lastProgressMs = now;
            stallReportedForThis = false;
            return;
        }

        const auto waited = now - lastProgressMs;
        longestWaitMs = juce::jmax (longestWaitMs, waited);
        if (waited > stallLimitMs && ! stallReportedForThis)
        {
            stallReportedForThis = true;
            fail ("send queue stalled for " + juce::String ((int) waited) + " ms with "
                  + (busy ? "\"" + name + "\" in flight" : juce::String ("nothing in flight and commands queued")));
        }
    }

    void sampleIfDue()
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (samples.empty() || now - samples.back().timeMs >= 1000.0)
            samples.push_back (sampleProcess());
    }

    // A marker of our own that posts to the message thread when its turn
    // comes, after every command queued before it has been answered.
    void queueNote (const char* name, std::function<void()> onTurn)
    {
        auto* e = engine.get();
        engine->addToSendQueue ([e, onTurn] (Mivu::SendQueueAction a)
        {
            if (a != Mivu::SendQueueAction::send)
                return;
            juce::MessageManager::callAsync (onTurn);
            e->resetActiveSendEvent();
        }, name, Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
    }

    // One blob of one to three blocks to a part of its own. The transfer's
    // failures are reported as critical comms errors, posted before the note
    // behind it: none between the two notes means the engine has it done.
    void startPush()
    {
        const int index = ++pushesStarted;
        const int part = 1 + (index % 200);
        const int numBlocks = 1 + random.nextInt (3);

        auto op = Mivu::BulkTransferOperation();
        op.blobType = blobType;
        Bytes whole;
        for (int b = 0; b < numBlocks; ++b)
        {
            Bytes block ((size_t) (3 + random.nextInt (1200)));
            for (auto& byte : block)
                byte = (juce::uint8) random.nextInt (256);
            block[2] = (juce::uint8) part;
            whole.insert (whole.end(), block.begin(), block.end());
            op.blocks.push_back (std::move (block));
        }

        push = Push { index, part, std::move (whole), 0, false };

        auto token = alive;
        queueNote ("soak push start", [this, token, index]
        {
            if (token.lock() != nullptr && push && push->index == index)
            {
                push->errorsAtStart = watcher.criticalErrors;
                push->started = true;
            }
        });
        {
            const juce::ScopedLock sl (engine->bulkTransferLock);
            engine->bulkTransferQueue.push_back (std::move (op));
        }
        engine->initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "soak push");
        queueNote ("soak push end", [this, token, index]
        {
            if (token.lock() != nullptr && push && push->index == index)
                endPush();
        });
    }

    void endPush()
    {
        const auto p = *push;
        push.reset();

        if (! p.started || watcher.criticalErrors != p.errorsAtStart)
        {
            ++pushesFailed;
            return;
        }

        ++pushesDone;
        const auto stored = store.getBlob (blobType, p.part);
        if (! stored || *stored != p.data)
            fail ("push " + juce::String (p.index) + " (" + juce::String ((int) p.data.size()) + " bytes to part "
                  + juce::String (p.part) + ") was done but the device holds "
                  + (stored ? juce::String ((int) stored->size()) + " other bytes" : juce::String ("nothing")));
        else
            startPull (p);
    }

    // Reads a pushed blob back through the engine.
    void startPull (const Push& p)
    {
        const int index = ++pullsStarted;
        pull = Pull { index, p.data };

        auto result = std::make_shared<std::pair<std::mutex, std::optional<Bytes>>>();
        pullResult = result;

        Mivu::BulkTransferOperation op;
        op.blobType = blobType;
        op.pull = true;
        op.blocks.push_back ({ 0, 0, (juce::uint8) p.part });
        op.onDone = [result] (Mivu::BulkTransferOperation::Blocks blocks)
        {
            Bytes data;
            for (const auto& b : blocks)
                data.insert (data.end(), b.begin(), b.end());
            const std::lock_guard<std::mutex> g (result->first);
            result->second = std::move (data);
        };
        {
            const juce::ScopedLock sl (engine->bulkTransferLock);
            engine->bulkTransferQueue.push_back (std::move (op));
        }
        engine->initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "soak pull");

        auto token = alive;
        queueNote ("soak pull end", [this, token, index, result]
        {
            if (token.lock() == nullptr || ! pull || pull->index != index)
                return;

            std::optional<Bytes> data;
            {
                const std::lock_guard<std::mutex> g (result->first);
                data = result->second;
            }

            if (! data)
                ++pullsFailed;
            else if (*data != pull->expected)
                fail ("pull " + juce::String (index) + " was done with " + juce::String ((int) data->size())
                      + " bytes that differ from the " + juce::String ((int) pull->expected.size()) + " pushed");
            else
                ++pullsDone;

            pull.reset();
        });
    }

    void queueCompletionMarker()
    {
        ++triggersQueued;
        if (random.nextBool())
            engine->queueLoadPresetCompleteCallback();
        else
            engine->queueLoadSongCompleteCallback();
    }

    // Pulls the cable, checks what the engine must do about it, plugs it in
    // again and waits for the connection.
    void unplugAndReplug()
    {
        ++unplugs;
        peer.unplug();
        faults->forgetLastFrame();

        if (! pumpUntil ([this] { return ! connected(); }, 10000))
        {
            fail ("unplug " + juce::String (unplugs) + " not noticed");
            return;
        }

        // The markers queued before the cable went fire with the clean-up.
        const auto queuedBefore = triggersQueued;
        if (! pumpUntil ([&] { return watcher.triggersFired >= queuedBefore; }, 3000))
            fail (juce::String ((juce::int64) (queuedBefore - watcher.triggersFired))
                  + " completion trigger(s) left waiting after unplug " + juce::String (unplugs));

        // Work cut off with the connection is not reported done: forget it.
        pushesCutOff += push ? 1 : 0;
        pullsCutOff += pull ? 1 : 0;
        push.reset();
        pull.reset();

        mivutest::pumpFor (100 + random.nextInt (700));
        peer.replug();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (! pumpUntil ([this] { return connected(); }, 30000))
        {
            fail ("no reconnection within 30 s after unplug " + juce::String (unplugs) + ": detection stays in "
                  + Mivu::getDeviceDetectionStateName (engine->getDeviceDetectionState()));
            return;
        }
        ++reconnects;
        longestReconnectMs = juce::jmax (longestReconnectMs, juce::Time::getMillisecondCounterHiRes() - start);
    }

    void printSummary()
    {
        const auto counts = faults->getCounts();
        std::printf ("[ soak     ] %.0f s, seed %lld: %llu frames answered, %llu resends served once\n",
                     seconds, (long long) seed, (unsigned long long) faults->getAnsweredFrames(),
                     (unsigned long long) faults->getResentFrames());
        for (int f = 0; f < DevicePeerFaults::numFaults; ++f)
            std::printf ("[ soak     ]   %-22s %llu\n", DevicePeerFaults::getFaultName ((DevicePeerFaults::Fault) f),
                         (unsigned long long) counts[(size_t) f]);
        std::printf ("[ soak     ] unplugs %d, reconnects %d (longest %.0f ms)\n", unplugs, reconnects, longestReconnectMs);
        std::printf ("[ soak     ] pushes %d: done and identical %d, failed %d, cut off by an unplug %d\n",
                     pushesStarted, pushesDone, pushesFailed, pushesCutOff);
        std::printf ("[ soak     ] pulls %d: done and identical %d, failed %d, cut off by an unplug %d\n",
                     pullsStarted, pullsDone, pullsFailed, pullsCutOff);
        std::printf ("[ soak     ] completion triggers queued %llu, fired %llu; longest wait of a command %.0f ms\n",
                     (unsigned long long) triggersQueued, (unsigned long long) watcher.triggersFired, longestWaitMs);
        if (! samples.empty())
            std::printf ("[ soak     ] threads %d -> %d, VmRSS %lld kB -> %lld kB\n", samples.front().threads,
                         samples.back().threads, (long long) samples.front().rssKb, (long long) samples.back().rssKb);
        std::fflush (stdout);
    }

    // Threads and memory stay flat: the second half of the run (the first
    // tenth left out as warm-up) against the first.
    void checkFlat()
    {
        const size_t skip = samples.size() / 10;
        if (samples.size() - skip < 10)
            return;

        const size_t mid = skip + (samples.size() - skip) / 2;
        int firstThreads = 0, secondThreads = 0;
        double firstRss = 0, secondRss = 0;
        for (size_t i = skip; i < samples.size(); ++i)
        {
            auto& threads = i < mid ? firstThreads : secondThreads;
            threads = juce::jmax (threads, samples[i].threads);
            (i < mid ? firstRss : secondRss) += (double) samples[i].rssKb;
        }
        firstRss /= (double) (mid - skip);
        secondRss /= (double) (samples.size() - mid);

        EXPECT_LE (secondThreads, firstThreads + 2) << "threads grew over the run (seed " << seed << ")";
        EXPECT_LE (secondRss, firstRss * 1.2 + 16 * 1024) << "memory grew over the run (seed " << seed << ")";
    }

    juce::int64 seed = 0;
    double seconds = 60;
    juce::Random random;

    juce::ValueTree settingsRoot { "MivuApp" };
    juce::ValueTree runtimeRoot { "Runtime" };
    // The device's state, store and faults outlive the peer, whose thread
    // answers from them.
    DevicePeerDeviceState deviceState;
    DevicePeerBlobStore store;
    std::unique_ptr<DevicePeerFaults> faults;
    DevicePeer peer;
    SerialPortLister::ScopedOverride ports { [this]
    {
        juce::StringArray paths;
        if (peer.getPath().isNotEmpty())
            paths.add (peer.getPath());
        return paths;
    } };
    std::unique_ptr<Mivu> engine;
    TreeWatcher watcher;
    juce::ValueTree watchedTree;

    std::shared_ptr<char> aliveToken { std::make_shared<char> (0) };
    std::weak_ptr<char> alive { aliveToken };

    std::optional<Push> push;
    std::optional<Pull> pull;
    std::shared_ptr<std::pair<std::mutex, std::optional<Bytes>>> pullResult;

    int pushesStarted = 0, pushesDone = 0, pushesFailed = 0;
    int pullsStarted = 0, pullsDone = 0, pullsFailed = 0;
    int pushesCutOff = 0, pullsCutOff = 0;
    juce::uint64 triggersQueued = 0;
    int unplugs = 0, reconnects = 0;
    double longestReconnectMs = 0, longestWaitMs = 0;

    juce::Uuid lastActive { juce::Uuid::null() };
    double lastProgressMs = 0;
    bool stallReportedForThis = false;
    std::vector<ProcessSample> samples;
    juce::StringArray failures;
};

TEST_F (EngineSoak, EngineSurvivesFaultsAndUnplugsWithEveryDoneBlobIntact)
{
    ASSERT_TRUE (pumpUntil ([this] { return connected(); }, 30000)) << "no first connection (seed " << seed << ")";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto end = start + seconds * 1000.0;
    auto nextUnplug = start + 2000 + random.nextInt (3000);
    auto nextMarker = start + 500;

    while (juce::Time::getMillisecondCounterHiRes() < end && failures.size() < 10)
    {
        pumpWatchingFor (20);
        // The peer's log of received frames is not needed here; over hours it
        // would be most of the memory the run holds.
        peer.clearReceived();
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (now >= nextUnplug)
        {
            unplugAndReplug();
            nextUnplug = juce::Time::getMillisecondCounterHiRes() + 2000 + random.nextInt (3000);
            continue;
        }

        if (! connected())
            continue;

        if (! push && ! pull)
            startPush();

        // The engine's own state, not the tree's posted copy: a marker queued
        // after the clean-up would wait for the next connection, rightly.
        if (now >= nextMarker && engine->getDeviceDetectionState() == State::connected)
        {
            queueCompletionMarker();
            nextMarker = now + 700 + random.nextInt (1000);
        }
    }

    // Whatever was queued last still fires.
    const auto queued = triggersQueued;
    EXPECT_TRUE (pumpUntil ([&] { return watcher.triggersFired >= queued; }, 20000))
        << (queued - watcher.triggersFired) << " completion trigger(s) never fired (seed " << seed << ")";

    printSummary();

    EXPECT_FALSE (watcher.stallReported) << "the stall watchdog fired (seed " << seed << ")";
    EXPECT_EQ (reconnects, unplugs) << "seed " << seed;
    EXPECT_GT (pushesDone, 0) << "no push got through the faults: the run proved nothing (seed " << seed << ")";
    checkFlat();
}
