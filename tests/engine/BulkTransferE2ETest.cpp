#include "tests/engine/EngineFixture.h"

#include "link/QuorComm.h"
#include "link/QuorCommPacket.h"
#include "platform/SerialPortLister.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerBlobStore.h"
#include "tests/support/DevicePeerDeviceState.h"

using mivutest::DevicePeer;
using mivutest::DevicePeerBlobStore;
using mivutest::DevicePeerDeviceState;
using Bytes = std::vector<juce::uint8>;

namespace
{
    DevicePeerDeviceState::State withPacketSize (int packetSize)
    {
        DevicePeerDeviceState::State s;
        s.maxPacketSize = (juce::uint16) packetSize;
        return s;
    }
}

// Blobs through the application's serial link to the scripted device on a
// pseudo-terminal, found by device detection; the device's system
// information gives the packet size (the parameter).
class BulkTransferE2E : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        logger.clear();
        store.attachInFrontOf (peer, deviceState);

        engine = std::make_unique<Mivu>();
        engine->init (settingsRoot, runtimeRoot);
        engine->pollingEnabled = false;

        const auto expected = (juce::uint16) (GetParam() - 8);
        ASSERT_TRUE (mivutest::pumpUntil ([&]
        {
            return (int) runtimeRoot.getChildWithName ("Mivu").getProperty ("connectedStatus") == 1
                   && engine->maxPayload.load() == expected;
        }, 15000));
        store.setMaxPayload (expected);
    }

    void TearDown() override
    {
        engine.reset();
        mivutest::pumpFor (10);
    }

    bool idle()
    {
        const juce::ScopedLock bl (engine->bulkTransferLock);
        const juce::ScopedLock sl (engine->sendQueueLock);
        return engine->bulkTransferQueue.empty() && engine->sendQueue.empty() && ! engine->sendEventBusy;
    }

    enginetest::CapturingLogger& logger = enginetest::CapturingLogger::get();
    juce::ValueTree settingsRoot { "MivuApp" };
    juce::ValueTree runtimeRoot { "Runtime" };
    // The stores outlive the peer, whose thread answers from them.
    DevicePeerBlobStore store;
    DevicePeerDeviceState deviceState { withPacketSize (GetParam()) };
    DevicePeer peer;
    SerialPortLister::ScopedOverride ports { [this]
    {
        juce::StringArray paths;
        if (peer.getPath().isNotEmpty())
            paths.add (peer.getPath());
        return paths;
    } };
    std::unique_ptr<Mivu> engine;
};

TEST_P (BulkTransferE2E, AWrittenBlobReadsBackByteForByte)
{
    // Looper event data of Bass (device part 2): blocks of several sizes, the
    // largest needing several chunks at either payload size.
    const size_t sizes[] = { 512, 3, 1500, 1, 4000, 700 };
    juce::Random random (0x5eed);
    std::vector<Bytes> blocks;
    Bytes written;
    for (auto size : sizes)
    {
        Bytes b (size);
        for (auto& byte : b)
            byte = (juce::uint8) random.nextInt (256);
        if (size > 2)
            b[2] = 2;
        written.insert (written.end(), b.begin(), b.end());
        blocks.push_back (std::move (b));
    }
    // The one-byte block goes to the same blob: the store keys by the first block's part.
    store.setPartOfBlock ([] (juce::uint16, const Bytes&) { return 2; });

    Mivu::BulkTransferOperation write;
    write.blobType = TYPE_ML_DATA_XFER;
    write.blocks = blocks;
    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        engine->bulkTransferQueue.push_back (std::move (write));
    }
    engine->initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "queueLoopData");

    // Read it back in ranges of at most 500 bytes, as the looper read asks.
    Mivu::BulkTransferOperation read;
    read.blobType = TYPE_ML_DATA_XFER;
    read.pull = true;
    for (juce::uint32 offset = 0; offset < written.size(); offset += 500)
    {
        const auto length = (juce::uint32) juce::jmin ((size_t) 500, written.size() - offset);
        read.blocks.push_back ({ 2, 0,
                                 (juce::uint8) offset, (juce::uint8) (offset >> 8), (juce::uint8) (offset >> 16), (juce::uint8) (offset >> 24),
                                 (juce::uint8) length, (juce::uint8) (length >> 8), (juce::uint8) (length >> 16), (juce::uint8) (length >> 24) });
    }

    auto received = std::make_shared<std::vector<Bytes>>();
    auto done = std::make_shared<std::atomic<bool>> (false);
    read.onDone = [received, done] (Mivu::BulkTransferOperation::Blocks data)
    {
        *received = std::move (data);
        *done = true;
    };
    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        engine->bulkTransferQueue.push_back (std::move (read));
    }
    engine->initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "queueRequestLooperEventData (Bass)");

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return done->load() && idle(); }, 30000));

    EXPECT_EQ (store.getBlob (TYPE_ML_DATA_XFER, 2), written);
    Bytes readBack;
    for (const auto& b : *received)
        readBack.insert (readBack.end(), b.begin(), b.end());
    EXPECT_EQ (readBack, written);

    // What arrived at the device is the blocks as they were sent.
    const auto stored = store.getWrittenBlocks();
    ASSERT_EQ (stored.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ (stored[i].second, blocks[i]);

    // No frame was larger than the device's packet.
    for (const auto& r : peer.getReceived())
        EXPECT_LE (QuorCommPacket::frameSize ((int) r.payload.size()), GetParam());

    EXPECT_TRUE (logger.linesContaining ("[critical comms error: ").isEmpty());
}

TEST_P (BulkTransferE2E, AfterTheCableIsPulledMidTransferTheNextTransferRunsWhole)
{
    // The device takes the first block, then never finishes receiving it.
    store.failStep (DevicePeerBlobStore::Step::rxStatus, 0);

    Mivu::BulkTransferOperation cutOff;
    cutOff.blobType = TYPE_MODIFIER;
    cutOff.saveCmdId = 8;
    cutOff.blocks = { Bytes (180, 0x11), Bytes (180, 0x22) };
    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        engine->bulkTransferQueue.push_back (std::move (cutOff));
    }
    engine->initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "queueModifierData");

    const auto rxPolls = [this]
    {
        int polls = 0;
        for (const auto& r : peer.getReceived())
            polls += (r.type() == 2 && r.group() == 1 && r.id() == 10) ? 1 : 0;
        return polls;
    };
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return rxPolls() >= 3; }, 5000));

    const auto connectedStatus = [this] { return (int) runtimeRoot.getChildWithName ("Mivu").getProperty ("connectedStatus"); };
    peer.unplug();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return connectedStatus() == 0; }, 10000));

    store.clearFailures();
    const auto writtenBefore = store.getWrittenBlocks().size();
    peer.replug();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return connectedStatus() == 1; }, 15000));

    const Bytes next (300, 0x33);
    Mivu::BulkTransferOperation write;
    write.blobType = TYPE_MR_SKR;
    write.blocks = { next };
    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        engine->bulkTransferQueue.push_back (std::move (write));
    }
    engine->initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "queueSeekerData");
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return idle(); }, 10000));

    // Only the new transfer reached the device after the reconnection, whole.
    const auto written = store.getWrittenBlocks();
    ASSERT_EQ (written.size(), writtenBefore + 1);
    EXPECT_EQ (written.back().first, (juce::uint16) TYPE_MR_SKR);
    EXPECT_EQ (written.back().second, next);
    EXPECT_TRUE (engine->receivedBlobData.empty());
}

// A typical device packet, and the largest packet whose payload the frame
// parser still takes.
INSTANTIATE_TEST_SUITE_P (PacketSizes, BulkTransferE2E,
                          ::testing::Values (264, QuorComm::maxPayloadSize + QuorCommPacket::overhead));
