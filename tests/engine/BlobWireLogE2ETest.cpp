#include "tests/engine/EngineFixture.h"

#include "platform/SerialPortLister.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerBlobStore.h"
#include "tests/support/DevicePeerDeviceState.h"

#include <cstdlib>

using mivutest::DevicePeer;
using mivutest::DevicePeerBlobStore;
using mivutest::DevicePeerDeviceState;
using Bytes = std::vector<juce::uint8>;

namespace
{
    // The recorded frames of the transfer below, one line per frame the
    // device received: sequence number counted from the first frame, the
    // signature version and the payload in hex.
    juce::File wireLogFixture()
    {
        return juce::File (MIVU_ENGINE_TEST_DATA).getChildFile ("blob-write-read.wire");
    }

    juce::StringArray wireLog (const std::vector<DevicePeer::Received>& received)
    {
        juce::StringArray lines;
        if (received.empty())
            return lines;

        const int first = received.front().sequenceNumber;
        for (const auto& r : received)
        {
            const int relative = ((int) r.sequenceNumber - first + 255) % 255;
            lines.add (juce::String (relative) + " v" + juce::String ((int) r.version) + " "
                       + juce::String::toHexString (r.payload.data(), (int) r.payload.size(), 0));
        }
        return lines;
    }

    DevicePeerDeviceState::State typicalDevice()
    {
        DevicePeerDeviceState::State s;
        s.maxPacketSize = 264;
        return s;
    }
}

// The bytes the engine puts on the wire for a blob write with a save step and
// its read-back, through the serial link to the scripted device found by
// detection, are the recorded sequence: chunk sizes, command order, status
// polls and the frame signature included. Timing is not part of the record.
// MIVU_RECORD_WIRE_LOG=1 writes the fixture instead, for a change of the
// protocol that is meant.
TEST (BlobWireLogE2E, ABlockWriteAndReadPutTheRecordedFramesOnTheWire)
{
    enginetest::CapturingLogger::get().clear();

    DevicePeerBlobStore store (256);
    DevicePeerDeviceState deviceState (typicalDevice());
    DevicePeer peer;
    store.attachInFrontOf (peer, deviceState);
    SerialPortLister::ScopedOverride ports ([&peer] { return juce::StringArray (peer.getPath()); });

    juce::ValueTree settingsRoot { "MivuApp" }, runtimeRoot { "Runtime" };
    auto engine = std::make_unique<Mivu>();
    engine->init (settingsRoot, runtimeRoot);
    engine->pollingEnabled = false;

    const auto idle = [&engine]
    {
        const juce::ScopedLock bl (engine->bulkTransferLock);
        const juce::ScopedLock sl (engine->sendQueueLock);
        return engine->bulkTransferQueue.empty() && engine->sendQueue.empty() && ! engine->sendEventBusy;
    };

    // Connected and read back: some read-back steps are queued from the
    // message thread, so the queue can look idle between them; the last one
    // is the Lead preset name.
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        return engine->getDeviceDetectionState() == Mivu::DeviceDetectionState::connected
               && engine->maxPayload.load() == 256
               && engine->properties.getPresetName (MivuMode::lead) == deviceState.state.presetNames[MivuMode::lead]
               && idle();
    }, 15000));
    peer.clearReceived();

    // Each status wait answers "still working" once before its real status,
    // so the record holds repeated polls too.
    store.setBusyPolls (1);

    // Modifiers of device part 1: a block of three chunks and one of a single
    // chunk, then the save step.
    Bytes first (600), second (250);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = (juce::uint8) (i * 31 + 7);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = (juce::uint8) (i * 17 + 3);
    first[2] = second[2] = 1;

    Mivu::BulkTransferOperation write;
    write.blobType = TYPE_MODIFIER;
    write.saveCmdId = 8;
    write.blocks = { first, second };

    Mivu::BulkTransferOperation read;
    read.blobType = TYPE_MODIFIER;
    read.pull = true;
    read.blocks = { { 0, 0, 1 } };
    auto readBack = std::make_shared<Bytes>();
    auto done = std::make_shared<std::atomic<bool>> (false);
    read.onDone = [readBack, done] (Mivu::BulkTransferOperation::Blocks blocks)
    {
        for (auto& b : blocks)
            readBack->insert (readBack->end(), b.begin(), b.end());
        *done = true;
    };

    {
        const juce::ScopedLock sl (engine->bulkTransferLock);
        engine->bulkTransferQueue.push_back (std::move (write));
        engine->bulkTransferQueue.push_back (std::move (read));
    }
    engine->initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "queueModifierData");
    engine->initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "queueRequestModifierData");

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return done->load() && idle(); }, 30000));

    Bytes written = first;
    written.insert (written.end(), second.begin(), second.end());
    EXPECT_EQ (*readBack, written);

    const auto log = wireLog (peer.getReceived());
    engine.reset();

    if (std::getenv ("MIVU_RECORD_WIRE_LOG") != nullptr)
    {
        ASSERT_TRUE (wireLogFixture().replaceWithText (log.joinIntoString ("\n") + "\n"));
        GTEST_SKIP() << "recorded " << log.size() << " frames to " << wireLogFixture().getFullPathName();
    }

    ASSERT_TRUE (wireLogFixture().existsAsFile()) << wireLogFixture().getFullPathName();
    juce::StringArray recorded;
    recorded.addLines (wireLogFixture().loadFileAsString().trimEnd());

    for (int i = 0; i < juce::jmin (recorded.size(), log.size()); ++i)
        ASSERT_EQ (log[i], recorded[i]) << "first difference at frame " << i;
    EXPECT_EQ (log.size(), recorded.size());
}
