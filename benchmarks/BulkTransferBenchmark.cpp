// A 64 KiB blob written through the engine to the scripted device on a
// pseudo-terminal and read back, next to two floors:
//  - the protocol floor (counters of the transfer itself): the exchanges the
//    protocol needs for it, counted from the device's log, times the round
//    trip of one small frame through a bare echo on the same kind of pty;
//  - the framing floor (its own benchmark): the same bytes sent as maximal
//    frames through the bare echo.
// Arguments: the device's packet size, and the block size of the transfer.

#include "benchmarks/PtyEcho.h"
#include "engine/Mivu.h"
#include "link/QuorComm.h"
#include "link/QuorCommPacket.h"
#include "platform/SerialPortLister.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerBlobStore.h"
#include "tests/support/DevicePeerDeviceState.h"
#include "tests/support/PumpUntil.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    using mivutest::DevicePeer;
    using mivutest::DevicePeerBlobStore;
    using mivutest::DevicePeerDeviceState;
    using Bytes = std::vector<juce::uint8>;

    constexpr size_t blobSize = 64 * 1024;
    constexpr int devicePart = 2;

    Bytes makeBlob()
    {
        Bytes blob (blobSize);
        juce::Random random (42);
        for (auto& b : blob)
            b = (juce::uint8) random.nextInt (256);
        return blob;
    }

    Bytes rangeRequest (juce::uint32 offset, juce::uint32 length)
    {
        return { (juce::uint8) devicePart, 0,
                 (juce::uint8) offset, (juce::uint8) (offset >> 8), (juce::uint8) (offset >> 16), (juce::uint8) (offset >> 24),
                 (juce::uint8) length, (juce::uint8) (length >> 8), (juce::uint8) (length >> 16), (juce::uint8) (length >> 24) };
    }

    // Median round trip of a frame through a bare echo of the scripted
    // device, in milliseconds; 0 when the pty cannot be used. By default a
    // command of the transfer without data, the status query.
    double medianEchoMs (Bytes payload = { 2, 1, 0, 10 })
    {
        DevicePeer echo;
        echo.setScript ([] (const DevicePeer::Received& r)
        {
            return std::optional<DevicePeer::Reply> (DevicePeer::Reply::payloadOf (r.payload));
        });

        const int fd = mivubench::openRawPty (echo.getPath().toRawUTF8());
        if (fd < 0)
            return 0;

        Bytes frame ((size_t) QuorCommPacket::frameSize ((int) payload.size())), back (frame.size());
        QuorCommPacket packet { frame.data(), (juce::uint16) frame.size(), version2 };
        packet.prepare (0, payload.data(), (juce::uint16) payload.size());

        std::vector<double> samples;
        for (int i = 0; i < 500; ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            if (! mivubench::writeAndReadEcho (fd, frame.data(), frame.size(), back.data()))
                break;
            samples.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }
        ::close (fd);

        if (samples.empty())
            return 0;
        std::nth_element (samples.begin(), samples.begin() + (std::ptrdiff_t) (samples.size() / 2), samples.end());
        return samples[samples.size() / 2];
    }

    bool idle (Mivu& engine)
    {
        const juce::ScopedLock bl (engine.bulkTransferLock);
        const juce::ScopedLock sl (engine.sendQueueLock);
        return engine.bulkTransferQueue.empty() && engine.sendQueue.empty() && ! engine.sendEventBusy;
    }

    void blobWriteAndReadBack (benchmark::State& state)
    {
        const int packetSize = (int) state.range (0);
        const auto blockSize = (size_t) state.range (1);

        DevicePeer peer;
        DevicePeerBlobStore store (packetSize - 8);
        store.setPartOfBlock ([] (juce::uint16, const Bytes&) { return devicePart; });

        // The device found by detection, its system information giving the packet size.
        DevicePeerDeviceState::State device;
        device.maxPacketSize = (juce::uint16) packetSize;
        DevicePeerDeviceState deviceState (device);
        store.attachInFrontOf (peer, deviceState);
        SerialPortLister::ScopedOverride ports ([&peer] { return juce::StringArray (peer.getPath()); });

        juce::ValueTree settingsRoot { "MivuApp" }, runtimeRoot { "Runtime" };
        Mivu engine;
        engine.init (settingsRoot, runtimeRoot);
        engine.pollingEnabled = false;

        // Connected, and the connection read-back done. Some read-back steps
        // are queued from the message thread, so the queue can look idle
        // between them: the last one is the Lead preset name.
        if (! mivutest::pumpUntil ([&]
            {
                return engine.maxPayload.load() == (juce::uint16) (packetSize - 8)
                       && engine.getDeviceDetectionState() == Mivu::DeviceDetectionState::connected
                       && engine.properties.getPresetName (MivuMode::lead) == deviceState.state.presetNames[MivuMode::lead]
                       && idle (engine);
            }, 15000))
        {
            state.SkipWithError ("the device was not found");
            return;
        }

        const auto blob = makeBlob();
        const auto echoMs = medianEchoMs();
        const auto largestEchoMs = medianEchoMs (Bytes ((size_t) packetSize - QuorCommPacket::overhead, 0x5a));
        peer.clearReceived();
        double transferMs = 0;

        for (auto _ : state)
        {
            Mivu::BulkTransferOperation write;
            write.blobType = TYPE_ML_DATA_XFER;
            for (size_t at = 0; at < blob.size(); at += blockSize)
                write.blocks.emplace_back (blob.begin() + (std::ptrdiff_t) at,
                                           blob.begin() + (std::ptrdiff_t) std::min (blob.size(), at + blockSize));

            Mivu::BulkTransferOperation read;
            read.blobType = TYPE_ML_DATA_XFER;
            read.pull = true;
            for (size_t at = 0; at < blob.size(); at += blockSize)
                read.blocks.push_back (rangeRequest ((juce::uint32) at, (juce::uint32) std::min (blockSize, blob.size() - at)));

            // The transfer ends when the read hands over its data, on the
            // engine's thread; the message loop notices it only at its next
            // pass, up to 10 ms later, which is no part of the transfer.
            auto readBack = std::make_shared<Bytes>();
            auto doneAtMs = std::make_shared<std::atomic<double>> (0.0);
            read.onDone = [readBack, doneAtMs] (Mivu::BulkTransferOperation::Blocks blocks)
            {
                for (auto& b : blocks)
                    readBack->insert (readBack->end(), b.begin(), b.end());
                *doneAtMs = juce::Time::getMillisecondCounterHiRes();
            };

            {
                const juce::ScopedLock sl (engine.bulkTransferLock);
                engine.bulkTransferQueue.push_back (std::move (write));
                engine.bulkTransferQueue.push_back (std::move (read));
            }
            const auto startMs = juce::Time::getMillisecondCounterHiRes();
            engine.initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "benchmark write");
            engine.initBulkTransfer (Mivu::QueuePlacement::back, nullptr, "benchmark read");

            if (! mivutest::pumpUntil ([&] { return idle (engine); }, 60000) || *readBack != blob)
            {
                state.SkipWithError ("the blob did not come back whole");
                break;
            }
            transferMs += doneAtMs->load() - startMs;
            state.SetIterationTime ((doneAtMs->load() - startMs) / 1000.0);
        }

        state.SetBytesProcessed ((juce::int64) state.iterations() * (juce::int64) blobSize);

        // Every frame the device received is one exchange: each command waits
        // for its answer before the next one leaves.
        if (state.iterations() > 0 && echoMs > 0)
        {
            const auto iterations = (double) state.iterations();
            const auto exchanges = (double) peer.getReceivedCount() / iterations;
            const auto floorMs = exchanges * echoMs;
            state.counters["exchanges"] = exchanges;
            state.counters["echo_us"] = echoMs * 1000.0;
            state.counters["ProtocolFloor_ms"] = floorMs;
            // The share of the protocol floor reached: 1 would be a transfer
            // as fast as its exchanges through the bare echo.
            state.counters["ofProtocolFloor"] = floorMs / (transferMs / iterations);

            // The same with each exchange priced by its size: the echo of a
            // frame as large as the command, between the small and the
            // largest frame's echo. A chunk's echo carries its bytes both
            // ways and a data query's none, which evens out over a write and
            // its read-back of the same bytes.
            const auto smallFrame = (double) QuorCommPacket::frameSize (4);
            const auto slope = (largestEchoMs - echoMs) / ((double) packetSize - smallFrame);
            double sizedMs = 0;
            for (const auto& r : peer.getReceived())
                sizedMs += echoMs + slope * juce::jmax (0.0, (double) QuorCommPacket::frameSize ((int) r.payload.size()) - smallFrame);
            sizedMs /= iterations;
            state.counters["largestEcho_us"] = largestEchoMs * 1000.0;
            state.counters["SizedProtocolFloor_ms"] = sizedMs;
            state.counters["ofSizedProtocolFloor"] = sizedMs / (transferMs / iterations);
        }
    }

    // The same 64 KiB as frames of the largest payload the packet allows,
    // each written to the peer and echoed straight back.
    void framingFloor (benchmark::State& state)
    {
        const int packetSize = (int) state.range (0);
        const int payloadSize = packetSize - QuorCommPacket::overhead;

        DevicePeer peer;
        peer.setScript ([] (const DevicePeer::Received& r)
        {
            return std::optional<DevicePeer::Reply> (DevicePeer::Reply::payloadOf (r.payload));
        });

        const int fd = mivubench::openRawPty (peer.getPath().toRawUTF8());
        if (fd < 0)
        {
            state.SkipWithError ("cannot open the pty");
            return;
        }

        const auto blob = makeBlob();
        std::vector<Bytes> frames;
        for (size_t at = 0; at < blob.size(); at += (size_t) payloadSize)
        {
            const auto length = std::min ((size_t) payloadSize, blob.size() - at);
            Bytes frame ((size_t) QuorCommPacket::frameSize ((int) length));
            QuorCommPacket packet { frame.data(), (juce::uint16) frame.size(), version2 };
            packet.prepare ((juce::uint8) (frames.size() % 255), blob.data() + at, (juce::uint16) length);
            frames.push_back (std::move (frame));
        }

        Bytes back ((size_t) packetSize);

        for (auto _ : state)
        {
            for (const auto& frame : frames)
            {
                if (! mivubench::writeAndReadEcho (fd, frame.data(), frame.size(), back.data()))
                {
                    state.SkipWithError ("echo failed");
                    break;
                }
            }
        }

        ::close (fd);
        state.SetBytesProcessed ((juce::int64) state.iterations() * (juce::int64) blobSize);
    }

    const int largestPacket = QuorComm::maxPayloadSize + QuorCommPacket::overhead;
}

BENCHMARK (blobWriteAndReadBack)->Name ("BlobWriteAndReadBack64KiB")
    ->ArgNames ({ "packet", "block" })
    ->Args ({ 264, 512 })->Args ({ 264, 4096 })->Args ({ largestPacket, 4096 })
    ->Unit (benchmark::kMillisecond)->UseManualTime();

BENCHMARK (framingFloor)->Name ("FramingFloorEcho64KiB")
    ->ArgNames ({ "packet" })
    ->Arg (264)->Arg (largestPacket)
    ->Unit (benchmark::kMillisecond)->UseRealTime();
