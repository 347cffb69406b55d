#include "tests/engine/EngineFixture.h"

#include "tests/support/DevicePeerBlobStore.h"
#include "tests/support/LimitExpiry.h"

#include <thread>

using enginetest::EngineFixture;
using mivutest::DevicePeerBlobStore;
using Bytes = std::vector<juce::uint8>;
using Step = DevicePeerBlobStore::Step;

namespace
{
    Bytes patternedBlock (size_t size, juce::uint8 part, juce::uint8 seed = 1)
    {
        Bytes b (size);
        for (size_t i = 0; i < size; ++i)
            b[i] = (juce::uint8) (seed + i * 7);
        if (size > 2)
            b[2] = part;
        return b;
    }

    struct Chunk
    {
        int offset;
        int blobType;   // -1 when the chunk carries none
        Bytes bytes;
    };

    // The chunk commands among the writes, decoded.
    std::vector<Chunk> chunksOf (const std::vector<FakeQuorComm::Write>& writes)
    {
        std::vector<Chunk> chunks;
        for (const auto& w : writes)
        {
            const auto& p = w.payload;
            if (p.size() < 6 || p[0] != 3 || p[1] != 1 || p[2] != 0 || p[3] != 4)
                continue;

            Chunk c;
            c.offset = (p[4] << 8) | p[5];
            size_t start = 6;
            c.blobType = -1;
            if (c.offset == 0)
            {
                c.blobType = (p[6] << 8) | p[7];
                start = 8;
            }
            c.bytes.assign (p.begin() + (std::ptrdiff_t) start, p.end());
            chunks.push_back (c);
        }
        return chunks;
    }

    // "set 1/4", "get 1/10", ... for every write.
    std::vector<std::string> commandsOf (const std::vector<FakeQuorComm::Write>& writes)
    {
        std::vector<std::string> names;
        for (const auto& w : writes)
        {
            const auto& p = w.payload;
            if (p.size() < 4)
                continue;
            names.push_back (std::string (p[0] == 3 ? "set " : "get ") + std::to_string (p[1]) + "/"
                             + std::to_string ((p[2] << 8) | p[3]));
        }
        return names;
    }
}

// The engine over a fake link whose device is the blob store, answering on
// the send thread as soon as a frame is written.
class BulkTransfer : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        startConnected();
        engine->maxPayload = 100;

        serial->onWrite = [this] (const FakeQuorComm::Write& w)
        {
            if (isGetOf (w.payload, watchedQuery))
                ++watchedQueries;
            if (auto reply = store.answer (w.payload))
            {
                if (! reply->silent)
                    serial->inject (reply->payload, w.sequenceNumber);
                return;
            }
            // Anything else is acknowledged.
            serial->injectAck (w.sequenceNumber);
        };
    }

    void queueTransfer (Mivu::BulkTransferOperation op, const juce::String& name, std::function<void()> onFailure = {})
    {
        {
            const juce::ScopedLock sl (engine->bulkTransferLock);
            engine->bulkTransferQueue.push_back (std::move (op));
        }
        engine->initBulkTransfer (Mivu::QueuePlacement::back, std::move (onFailure), name);
    }

    static Mivu::BulkTransferOperation writeOf (juce::uint16 type, Mivu::BulkTransferOperation::Blocks blocks,
                                                juce::uint16 saveId = BulkTransferOperation::noSaveStep)
    {
        Mivu::BulkTransferOperation op;
        op.blobType = type;
        op.saveCmdId = saveId;
        op.blocks = std::move (blocks);
        return op;
    }

    bool bulkQueueEmpty()
    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        return engine->bulkTransferQueue.empty();
    }

    // The locks are taken one at a time: the engine takes the blob queue's
    // lock before the send queue's, never the other way round.
    bool idle()
    {
        return bulkQueueEmpty() && sendQueueIdle();
    }

    bool waitUntilIdle (int timeoutMs = 5000)
    {
        return mivutest::pumpUntil ([this] { return idle(); }, timeoutMs);
    }

    // The critical comms errors reported since the test began.
    juce::StringArray criticalErrors()
    {
        juce::StringArray found;
        for (auto line : logger.linesContaining ("[critical comms error: "))
            found.add (line.fromFirstOccurrenceOf ("[critical comms error: ", false, false).upToLastOccurrenceOf (" ]", false, false));
        return found;
    }

    DevicePeerBlobStore store { 100 };
    // The system requests of id watchedQuery sent since it was set.
    std::atomic<int> watchedQuery { -1 };
    std::atomic<int> watchedQueries { 0 };

private:
    static bool isGetOf (const std::vector<juce::uint8>& payload, int id)
    {
        return payload.size() >= 4 && payload[0] == Mivu::TYPE_GET && payload[1] == Mivu::GROUP_SYSTEM
               && ((payload[2] << 8) | payload[3]) == id;
    }
};

TEST_F (BulkTransfer, ChunksFillThePayloadAndOnlyTheFirstOfABlockCarriesTheBlobType)
{
    struct Case { int maxPayload; size_t blockSize; std::vector<std::pair<int, size_t>> chunks; };
    const Case cases[] = {
        { 100, 300, { { 0, 93 }, { 93, 95 }, { 188, 95 }, { 283, 17 } } },
        { 100, 93, { { 0, 93 } } },
        { 100, 94, { { 0, 93 }, { 93, 1 } } },
        { 256, 249, { { 0, 249 } } },
    };

    juce::uint8 part = 0;
    for (const auto& c : cases)
    {
        ++part;
        SCOPED_TRACE ("maxPayload " + std::to_string (c.maxPayload) + ", block " + std::to_string (c.blockSize));
        const auto writesBefore = serial->numWrites();
        engine->maxPayload = (juce::uint16) c.maxPayload;

        const auto block = patternedBlock (c.blockSize, part);
        queueTransfer (writeOf (TYPE_MODIFIER, { block }), "test");
        ASSERT_TRUE (waitUntilIdle());

        auto writes = serial->getWrites();
        writes.erase (writes.begin(), writes.begin() + (std::ptrdiff_t) writesBefore);
        const auto chunks = chunksOf (writes);

        ASSERT_EQ (chunks.size(), c.chunks.size());
        Bytes joined;
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            EXPECT_EQ (chunks[i].offset, c.chunks[i].first);
            EXPECT_EQ (chunks[i].bytes.size(), c.chunks[i].second);
            EXPECT_EQ (chunks[i].blobType, i == 0 ? (int) TYPE_MODIFIER : -1);
            joined.insert (joined.end(), chunks[i].bytes.begin(), chunks[i].bytes.end());
        }
        EXPECT_EQ (joined, block);

        // The process step follows the last chunk at once.
        const auto commands = commandsOf (writes);
        ASSERT_GT (commands.size(), chunks.size());
        EXPECT_EQ (commands[chunks.size()], "set 1/5");
        EXPECT_EQ (store.getBlob (TYPE_MODIFIER, part), block);
    }

    EXPECT_TRUE (criticalErrors().isEmpty());
}

TEST_F (BulkTransfer, WriteAndReadSequencesRunStepByStep)
{
    store.setBusyPolls (2);

    queueTransfer (writeOf (TYPE_MR_SKR, { patternedBlock (31, 1), patternedBlock (31, 1, 9) }, 9), "queueSeekerData");
    ASSERT_TRUE (waitUntilIdle());

    const std::vector<std::string> twoBlocksWithSave {
        "set 1/4", "set 1/5", "get 1/10", "get 1/10", "get 1/10",
        "set 1/4", "set 1/5", "get 1/10", "get 1/10", "get 1/10",
        "set 1/9", "get 1/9", "get 1/9", "get 1/9"
    };
    EXPECT_EQ (commandsOf (serial->getWrites()), twoBlocksWithSave);
    EXPECT_EQ (serial->getWrites()[10].payload, (Bytes { 3, 1, 0, 9, 0 }));

    const auto writesBefore = serial->numWrites();
    std::vector<Bytes> received;
    bool done = false;
    auto read = writeOf (TYPE_MR_SKR, { { 1, 0, 0, 0, 0, 0, 31, 0, 0, 0 }, { 1, 0, 31, 0, 0, 0, 31, 0, 0, 0 } });
    read.pull = true;
    read.onDone = [&] (Mivu::BulkTransferOperation::Blocks blocks) { received = std::move (blocks); done = true; };
    queueTransfer (std::move (read), "read");
    ASSERT_TRUE (waitUntilIdle());

    auto writes = serial->getWrites();
    writes.erase (writes.begin(), writes.begin() + (std::ptrdiff_t) writesBefore);
    // 31 bytes come in one reply at this payload size, then the empty reply.
    const std::vector<std::string> twoRequestBlocks {
        "set 1/4", "set 1/17", "get 1/18", "get 1/18", "get 1/18", "get 1/16", "get 1/16",
        "set 1/4", "set 1/17", "get 1/18", "get 1/18", "get 1/18", "get 1/16", "get 1/16"
    };
    EXPECT_EQ (commandsOf (writes), twoRequestBlocks);

    ASSERT_TRUE (done);
    EXPECT_EQ (received, (std::vector<Bytes> { patternedBlock (31, 1), patternedBlock (31, 1, 9) }));
    EXPECT_TRUE (criticalErrors().isEmpty());
    EXPECT_TRUE (engine->receivedBlobData.empty());
}

TEST_F (BulkTransfer, TransfersRunOneAfterAnotherInQueueOrder)
{
    const auto first = patternedBlock (250, 0);
    const auto second = patternedBlock (40, 3);
    store.setBusyPolls (3);

    queueTransfer (writeOf (TYPE_BEZIER, { first }), "first");
    // A command queued behind the first transfer's first chunk.
    engine->queueCommand ("queueTempoCommand", 3, 7, 7, { 0x2e, 0xe0 }, {}, Mivu::manuallyQueued);
    queueTransfer (writeOf (TYPE_GESTURE_CURVES, { second }), "second");
    ASSERT_TRUE (waitUntilIdle());

    const auto writes = serial->getWrites();
    const auto chunks = chunksOf (writes);
    ASSERT_EQ (chunks.size(), 4u);
    EXPECT_EQ (chunks[3].blobType, (int) TYPE_GESTURE_CURVES);

    // Every step of the first transfer, then the tempo command, then the second.
    const auto commands = commandsOf (writes);
    const std::vector<std::string> expected {
        "set 1/4", "set 1/4", "set 1/4", "set 1/5", "get 1/10", "get 1/10", "get 1/10", "get 1/10",
        "set 7/7",
        "set 1/4", "set 1/5", "get 1/10", "get 1/10", "get 1/10", "get 1/10"
    };
    EXPECT_EQ (commands, expected);
    EXPECT_EQ (store.getBlob (TYPE_BEZIER, 0), first);
    EXPECT_EQ (store.getBlob (TYPE_GESTURE_CURVES, 3), second);
}

TEST_F (BulkTransfer, StatusAnswersEndTransfersWithTheirReports)
{
    struct Case
    {
        const char* what;
        Step step;
        int value;
        bool pull;
        bool silentTxFailure;
        const char* report;        // empty: ends without a report
        bool onFailureRuns = false;
    };

    const Case cases[] = {
        { "receive failed", Step::rxStatus, 1, false, false, "queueGetRxStatus -> rxStatus == RX_OP_FAILED" },
        { "save failed", Step::saveStatus, 1, false, false, "queueGetSaveTypeFlag -> saveTypeFlag == FLASH_SAVE_FAIL" },
        { "save status 7", Step::saveStatus, 7, false, false, "queueGetSaveTypeFlag -> unknown saveTypeFlag result7" },
        { "chunk refused", Step::chunk, 5, false, false, "queueBulkTransfer - done_error - command reported an error", true },
        { "process refused", Step::process, 5, false, false, "queueProcessBulkTransfer -> SendQueueAction::done_error" },
        { "save refused", Step::save, 5, false, false, "queueBulkProcessSaveCommand -> SendQueueAction::done_error" },
        { "transmit failed", Step::txStatus, 1, true, false, "queueGetTxStatus -> txStatus == TX_OP_FAILED" },
        { "transmit failed, silent", Step::txStatus, 1, true, true, "" },
        { "data refused", Step::txData, 5, true, false, "queueGetTxBulkTransferData -> SendQueueAction::done_error" },
    };

    store.setBlob (TYPE_MODIFIER, 2, patternedBlock (60, 2));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        logger.clear();
        store.clearFailures();
        store.failStep (c.step, c.value);

        auto op = writeOf (TYPE_MODIFIER, { c.pull ? Bytes { 0, 0, 2 } : patternedBlock (60, 2) }, c.pull ? 0xFFFF : 8);
        op.pull = c.pull;
        op.silentTxFailure = c.silentTxFailure;
        bool onDoneCalled = false;
        op.onDone = [&] (Mivu::BulkTransferOperation::Blocks) { onDoneCalled = true; };
        bool onFailureCalled = false;

        queueTransfer (std::move (op), c.what, [&] { onFailureCalled = true; });
        ASSERT_TRUE (waitUntilIdle());

        const juce::String report (c.report);
        EXPECT_EQ (criticalErrors(), report.isEmpty() ? juce::StringArray() : juce::StringArray (report));
        EXPECT_FALSE (onDoneCalled);
        EXPECT_EQ (onFailureCalled, c.onFailureRuns);
        EXPECT_TRUE (engine->receivedBlobData.empty());
    }

    // The engine carries on: a clean write afterwards succeeds.
    logger.clear();
    store.clearFailures();
    queueTransfer (writeOf (TYPE_MODIFIER, { patternedBlock (10, 1) }, 8), "after");
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (criticalErrors().isEmpty());
    EXPECT_EQ (store.getBlob (TYPE_MODIFIER, 1), patternedBlock (10, 1));
}

TEST_F (BulkTransfer, StatusStuckAtZeroFailsAtTheFirstPollAfterOneSecond)
{
    // query: the id of the status request that keeps being answered 0.
    struct Case { Step step; bool pull; juce::uint16 save; juce::uint16 query; const char* report; };
    const Case cases[] = {
        { Step::rxStatus, false, 0xFFFF, MivuCommands::getRxStatus.getId(), "queueGetRxStatus -> bulkTransferWatchdogTimer.hasTimedOut ()" },
        { Step::saveStatus, false, 9, 9, "queueGetSaveTypeFlag -> bulkTransferWatchdogTimer.hasTimedOut ()" },
        { Step::txStatus, true, 0xFFFF, MivuCommands::getTxStatus.getId(), "queueGetTxStatus -> bulkTransferWatchdogTimer.hasTimedOut ()" },
    };

    store.setBlob (TYPE_MR_SKR, 1, patternedBlock (20, 1));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.report);
        logger.clear();
        store.clearFailures();
        store.failStep (c.step, 0);

        auto op = writeOf (TYPE_MR_SKR, { c.pull ? Bytes { 0, 0, 1 } : patternedBlock (20, 1) }, c.save);
        op.pull = c.pull;

        watchedQueries = 0;
        watchedQuery = c.query;
        mivutest::LimitExpiry expiry (engine->bulkTransferWatchdogTimer, [this] { return watchedQueries.load(); });
        const auto start = juce::Time::getMillisecondCounterHiRes();
        queueTransfer (std::move (op), "stuck");
        ASSERT_TRUE (mivutest::pumpUntil ([&]
        {
            expiry.look();
            return idle();
        }, 10000));
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

        EXPECT_EQ (criticalErrors(), juce::StringArray (c.report));
        // The limit is a second from the wait's first query, never less. The
        // wait ends at the first reply after it: a limit started again for
        // the same wait would go on asking for another second.
        EXPECT_GE (elapsed, 1000.0);
        if (expiry.requestsAtExpiry >= 0)
        {
            EXPECT_LE (watchedQueries.load() - expiry.requestsAtExpiry, 1);
        }
        EXPECT_FALSE (engine->bulkTransferWatchdogTimer.isTimerRunning());
    }
}

TEST_F (BulkTransfer, AStatusReplyWithoutItsByteIsNeverTakenForTheLastWaitsAnswer)
{
    struct Case { const char* what; juce::uint16 statusId; bool pull; juce::uint16 save; const char* report; };
    const Case cases[] = {
        { "receive status", 10, false, 0xFFFF, "queueGetRxStatus -> bulkTransferWatchdogTimer.hasTimedOut ()" },
        { "save status", 9, false, 9, "queueGetSaveTypeFlag -> bulkTransferWatchdogTimer.hasTimedOut ()" },
        { "transmit status", 18, true, 0xFFFF, "queueGetTxStatus -> bulkTransferWatchdogTimer.hasTimedOut ()" },
    };

    store.setBlob (TYPE_MR_SKR, 1, patternedBlock (20, 1));
    const auto answer = serial->onWrite;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto transfer = [&]
        {
            auto op = writeOf (TYPE_MR_SKR, { c.pull ? Bytes { 0, 0, 1 } : patternedBlock (20, 1) }, c.save);
            op.pull = c.pull;
            bool onDoneCalled = false;
            op.onDone = [&onDoneCalled] (Mivu::BulkTransferOperation::Blocks) { onDoneCalled = true; };
            queueTransfer (std::move (op), c.what);
            EXPECT_TRUE (waitUntilIdle (10000));
            return onDoneCalled;
        };

        // A clean transfer leaves the device's last answer at "done".
        serial->onWrite = answer;
        logger.clear();
        EXPECT_EQ (transfer(), c.pull);
        ASSERT_TRUE (criticalErrors().isEmpty());

        // Now the device answers the status query without its status byte.
        serial->onWrite = [this, &answer, &c] (const FakeQuorComm::Write& w)
        {
            const auto& p = w.payload;
            if (p.size() == 4 && p[0] == 2 && p[1] == 1 && ((p[2] << 8) | p[3]) == c.statusId)
                serial->inject ({ 2, 1, p[2], p[3] }, w.sequenceNumber);
            else
                answer (w);
        };

        EXPECT_FALSE (transfer());
        EXPECT_EQ (criticalErrors(), juce::StringArray (c.report));
    }

    serial->onWrite = answer;
}

TEST_F (BulkTransfer, ReadEndsEarlyWhenComplete)
{
    store.setBlob (TYPE_MODIFIER, 0, patternedBlock (1500, 0));

    std::vector<Bytes> received;
    int onDoneCalls = 0;
    auto op = writeOf (TYPE_MODIFIER, {});
    op.pull = true;
    for (juce::uint32 offset : { 0u, 500u, 1000u })
        op.blocks.push_back ({ 0, 0, (juce::uint8) offset, (juce::uint8) (offset >> 8), 0, 0, 0xf4, 0x01, 0, 0 });
    op.isComplete = [] { return true; };
    op.onDone = [&] (Mivu::BulkTransferOperation::Blocks blocks) { received = std::move (blocks); ++onDoneCalls; };

    queueTransfer (std::move (op), "early");
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (onDoneCalls, 1);
    const auto all = patternedBlock (1500, 0);
    EXPECT_EQ (received, (std::vector<Bytes> { Bytes (all.begin(), all.begin() + 500) }));
    EXPECT_EQ (chunksOf (serial->getWrites()).size(), 1u);
}

// Faults the transfer must not get stuck on.
TEST_F (BulkTransfer, AChunkStepWithoutItsTransferFreesTheSendSlotAtOnce)
{
    engine->queueBulkTransfer (Mivu::QueuePlacement::back, nullptr, "orphan");
    engine->queueCommand ("queueTempoCommand", 3, 7, 7, { 0x2e, 0xe0 }, {}, Mivu::manuallyQueued);

    // Far sooner than the 5000 ms stall watchdog.
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return serial->numWrites() == 1 && idle(); }, 1000));
    EXPECT_EQ (commandsOf (serial->getWrites()), (std::vector<std::string> { "set 7/7" }));
    EXPECT_TRUE (logger.linesContaining ("Comms has stalled").isEmpty());
}

TEST_F (BulkTransfer, ATransferThatCannotCarryABlockFailsInsteadOfLooping)
{
    struct Case { const char* what; int maxPayload; size_t blockSize; const char* report; };
    const Case cases[] = {
        { "before the device told its payload limit", 0, 40, "ERROR - sendNextBulkTransferBlock has illegal number of bytes: 0" },
        { "payload too small for a chunk header", 7, 40, "ERROR - sendNextBulkTransferBlock has illegal number of bytes: 0" },
        { "empty block", 100, 0, "ERROR - sendNextBulkTransferBlock has illegal number of bytes: 0" },
        { "block beyond 16-bit offsets", 1023, 70000, "ERROR - sendNextBulkTransferBlock has illegal number of bytes: 70000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        logger.clear();
        engine->maxPayload = (juce::uint16) c.maxPayload;
        const auto writesBefore = serial->numWrites();
        bool onFailureCalled = false;

        queueTransfer (writeOf (TYPE_ML_DATA_XFER, { patternedBlock (10, 0), Bytes (c.blockSize, 1) }), c.what,
                       [&] { onFailureCalled = true; });
        engine->queueCommand ("queueTempoCommand", 3, 7, 7, { 0x2e, 0xe0 }, {}, Mivu::manuallyQueued);
        ASSERT_TRUE (waitUntilIdle (3000));

        EXPECT_EQ (criticalErrors(), juce::StringArray (c.report));
        auto writes = serial->getWrites();
        writes.erase (writes.begin(), writes.begin() + (std::ptrdiff_t) writesBefore);
        const auto commands = commandsOf (writes);
        ASSERT_FALSE (commands.empty());
        EXPECT_EQ (commands.back(), "set 7/7");
        // Fails where it stands: the first chunk when nothing fits, the second block otherwise.
        EXPECT_EQ (onFailureCalled, c.maxPayload < 8);
    }
}

TEST_F (BulkTransfer, ADeviceThatNeverEndsItsDataFailsTheRead)
{
    engine->maxPayload = 1023;
    store.setMaxPayload (1023);
    store.setBlob (TYPE_ML_DATA_XFER, 1, patternedBlock (100, 1));
    store.setEndlessData (true);

    bool onDoneCalled = false;
    auto op = writeOf (TYPE_ML_DATA_XFER, { { 0, 0, 1 } });
    op.pull = true;
    op.onDone = [&] (Mivu::BulkTransferOperation::Blocks) { onDoneCalled = true; };
    queueTransfer (std::move (op), "endless");
    ASSERT_TRUE (waitUntilIdle (20000));

    EXPECT_EQ (criticalErrors(), juce::StringArray ("queueGetTxBulkTransferData -> more than 65536 bytes received for one block"));
    EXPECT_FALSE (onDoneCalled);
    EXPECT_TRUE (engine->receivedBlobData.empty());
}

TEST_F (BulkTransfer, SendEventNamesDescribeTheTransfer)
{
    // Nothing answers: the names are read from the queue.
    serial->onWrite = nullptr;
    serial->outputAvailable = false;

    auto read = writeOf (TYPE_SYNTH_PATCH, { { 0, 0, 0 } });
    read.pull = true;
    queueTransfer (std::move (read), "queueRequestPatchData");
    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        engine->bulkTransferQueue.clear();
    }
    engine->queueBulkTransfer (Mivu::QueuePlacement::back, nullptr, "here");
    queueTransfer (writeOf (TYPE_PATTERNS, { { 1 } }), "queuePatternData");
    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        engine->bulkTransferQueue.back().blobType = 12;
    }
    engine->queueBulkTransfer (Mivu::QueuePlacement::back, nullptr, "there");

    juce::StringArray names;
    {
        const juce::ScopedLock sl (engine->sendQueueLock);
        for (const auto& e : engine->sendQueue)
            names.add (e.name);
    }

    EXPECT_EQ (names, juce::StringArray ({
        "queueBulkTransfer (Pulling TYPE_SYNTH_PATCH from Mivu (called from initBulkTransfer - queueRequestPatchData)",
        "queueBulkTransfer (<WARNING - unknown bulk transfer type - called from here>)",
        "queueBulkTransfer (Pushing TYPE_PATTERNS to Mivu (called from initBulkTransfer - queuePatternData)",
        "queueBulkTransfer (Pushing <unknown type> to Mivu (called from there)" }));
}

TEST_F (BulkTransfer, PatchReadBackWritesTheFivePartPatchesWithoutSendingThemBack)
{
    engine->maxPayload = 256;
    store.setMaxPayload (256);

    const size_t kitSize = MivuKitPatch::numDrums * MivuDrumPatch::numParameters
                         + MivuKitPatch::numCymbals * MivuCymbalPatch::numParameters + MivuShakerPatch::numParameters;
    const size_t sizes[] = { kitSize, MivuSynthPatch::numParameters, MivuSynthPatch::numParameters,
                             MivuSynthPatch::numParameters, 10 /* a short mixer block */ };

    std::vector<Bytes> data;
    for (int part = 0; part < 5; ++part)
    {
        Bytes b (sizes[part]);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = (juce::uint8) (1 + part * 40 + i);
        store.setBlob (TYPE_SYNTH_PATCH, part, b);
        data.push_back (b);
    }

    engine->queueRequestPatchData();
    ASSERT_TRUE (waitUntilIdle());

    // Five short requests, one per part, in the parts' order.
    const auto chunks = chunksOf (serial->getWrites());
    ASSERT_EQ (chunks.size(), 5u);
    for (int part = 0; part < 5; ++part)
    {
        EXPECT_EQ (chunks[(size_t) part].blobType, (int) TYPE_SYNTH_PATCH);
        EXPECT_EQ (chunks[(size_t) part].bytes, (Bytes { 0, 0, (juce::uint8) part }));
    }

    auto& p = engine->properties;
    const auto valueOf = [] (const ValueTreeWrapper& w, const juce::Identifier& id) { return (int) w.getValueTree().getProperty (id); };

    // The writes are posted: wait for the last one.
    const auto& leadIds = MivuSynthPatch::getParameterIds();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return valueOf (p.synthPatch3, leadIds.back()) == data[3].back(); }, 3000));

    // The kit in table order: drums 0 to 4, cymbals 0 to 2, the shaker.
    size_t at = 0;
    for (auto& drum : p.kitPatch.drumPatches)
        for (const auto& id : MivuDrumPatch::getParameterIds())
            EXPECT_EQ (valueOf (drum, id), data[0][at++]) << id.toString();
    for (auto& cymbal : p.kitPatch.cymbalPatches)
        for (const auto& id : MivuCymbalPatch::getParameterIds())
            EXPECT_EQ (valueOf (cymbal, id), data[0][at++]) << id.toString();
    for (const auto& id : MivuShakerPatch::getParameterIds())
        EXPECT_EQ (valueOf (p.kitPatch.shakerPatch, id), data[0][at++]) << id.toString();

    const MivuSynthPatch* synths[] = { &p.synthPatch1, &p.synthPatch2, &p.synthPatch3 };
    for (int s = 0; s < 3; ++s)
        for (size_t i = 0; i < MivuSynthPatch::numParameters; ++i)
            EXPECT_EQ (valueOf (*synths[s], leadIds[i]), data[(size_t) s + 1][i]);

    // A short block fills what it holds and leaves the rest as it was.
    const auto& mixerIds = MivuMixerPatch::getParameterIds();
    for (size_t i = 0; i < MivuMixerPatch::numParameters; ++i)
        EXPECT_EQ (valueOf (p.mixerPatch, mixerIds[i]), i < 10 ? data[4][i] : 0) << mixerIds[i].toString();
    EXPECT_EQ (logger.linesContaining ("the mixer block holds 10 bytes").size(), 1);

    // Nothing went back: a command queued now is the next thing sent.
    const auto writesBefore = serial->numWrites();
    engine->queueCommand ("queueTempoCommand", 3, 7, 7, { 0x2e, 0xe0 }, {}, Mivu::manuallyQueued);
    ASSERT_TRUE (waitUntilIdle());
    auto writes = serial->getWrites();
    writes.erase (writes.begin(), writes.begin() + (std::ptrdiff_t) writesBefore);
    EXPECT_EQ (commandsOf (writes), (std::vector<std::string> { "set 7/7" }));
    EXPECT_TRUE (criticalErrors().isEmpty());
}

TEST_F (BulkTransfer, ATransferCutOffByADisconnectionDoesNotTakeOverTheNextOne)
{
    // The device stops answering the receive status with anything but "busy".
    store.failStep (Step::rxStatus, 0);
    queueTransfer (writeOf (TYPE_MODIFIER, { patternedBlock (300, 1), patternedBlock (300, 1, 5) }), "cut off");
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return serial->numWrites() > 10; }, 3000));

    // The disconnection clean-up: the send queue goes, and with it the
    // transfers whose steps it held.
    {
        const juce::ScopedLock activeLock (engine->activeSendEventLock);
        const juce::ScopedLock queueLock (engine->sendQueueLock);
        engine->resetActiveSendEvent();
        engine->sendQueue.clear();
    }
    engine->abandonBulkTransfers();

    store.clearFailures();
    const auto next = patternedBlock (150, 3);
    const auto writesBefore = serial->numWrites();
    queueTransfer (writeOf (TYPE_MR_SKR, { next }), "next");
    ASSERT_TRUE (waitUntilIdle());

    auto writes = serial->getWrites();
    writes.erase (writes.begin(), writes.begin() + (std::ptrdiff_t) writesBefore);
    const auto chunks = chunksOf (writes);
    ASSERT_EQ (chunks.size(), 2u);
    EXPECT_EQ (chunks[0].blobType, (int) TYPE_MR_SKR);
    EXPECT_EQ (store.getBlob (TYPE_MR_SKR, 3), next);
    EXPECT_FALSE (engine->bulkTransferWatchdogTimer.isTimerRunning());
}

TEST_F (BulkTransfer, AStatusAnsweredBeforeItsQueryReturnsStillWaits)
{
    store.setBusyPolls (1);

    // The device answers so fast that the engine handles the first status
    // before the query's write has returned.
    serial->onWrite = [this] (const FakeQuorComm::Write& w)
    {
        if (auto reply = store.answer (w.payload))
            serial->inject (reply->payload, w.sequenceNumber);
        else
            serial->injectAck (w.sequenceNumber);

        const bool statusQuery = w.payload.size() == 4 && w.payload[0] == 2 && w.payload[1] == 1
                                 && (w.payload[3] == 10 || w.payload[3] == 9 || w.payload[3] == 18);
        if (! statusQuery)
            return;

        const auto deadline = juce::Time::getMillisecondCounter() + 1000;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            {
                const juce::ScopedLock sl (engine->sendQueueLock);
                if (! engine->sendQueue.empty())
                    return;
            }
            if (bulkQueueEmpty())
                return;
            std::this_thread::yield();
        }
    };

    store.setBlob (TYPE_BEZIER, 1, patternedBlock (20, 1));
    // One transfer at a time: the send queue holds only the next step.
    queueTransfer (writeOf (TYPE_MR_SKR, { patternedBlock (20, 1) }, 9), "write");
    ASSERT_TRUE (waitUntilIdle());
    auto read = writeOf (TYPE_BEZIER, { { 0, 0, 1 } });
    read.pull = true;
    queueTransfer (std::move (read), "read");
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_TRUE (criticalErrors().isEmpty());
    EXPECT_EQ (store.getBlob (TYPE_MR_SKR, 1), patternedBlock (20, 1));
}

TEST_F (BulkTransfer, AReadsCompletionMayQueueTheNextTransfer)
{
    store.setBlob (TYPE_ML_META_XFER, 1, patternedBlock (24, 1));
    store.setBlob (TYPE_ML_DATA_XFER, 1, patternedBlock (120, 1, 3));

    std::vector<Bytes> second;
    std::atomic<bool> secondDone { false };

    auto first = writeOf (TYPE_ML_META_XFER, { { 0, 0, 1 } });
    first.pull = true;
    // Runs with the transfer lock held; queueing from here must not deadlock.
    first.onDone = [&] (Mivu::BulkTransferOperation::Blocks)
    {
        auto next = writeOf (TYPE_ML_DATA_XFER, { { 0, 0, 1 } });
        next.pull = true;
        next.onDone = [&] (Mivu::BulkTransferOperation::Blocks blocks) { second = std::move (blocks); secondDone = true; };
        queueTransfer (std::move (next), "from onDone");
    };
    queueTransfer (std::move (first), "first");

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return secondDone.load() && idle(); }, 5000));
    EXPECT_EQ (second, (std::vector<Bytes> { patternedBlock (120, 1, 3) }));
}
