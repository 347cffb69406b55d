// Round trips through the serial link against the scripted device, next to a
// bare write-and-read over the same pseudo-terminal: the floor the link can
// approach.

#include "benchmarks/PtyEcho.h"
#include "link/QuorCommPacket.h"
#include "link/QuorCommSerial.h"
#include "tests/support/DevicePeer.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    using mivutest::DevicePeer;

    const std::vector<juce::uint8> payload { 2, 1, 0, 5 };

    // The peer sends every payload straight back, so both benchmarks move
    // frames of the same size each way.
    void makeEcho (DevicePeer& peer)
    {
        peer.setScript ([] (const DevicePeer::Received& r)
        {
            return std::optional<DevicePeer::Reply> (DevicePeer::Reply::payloadOf (r.payload));
        });
    }

    void linkRoundTrip (benchmark::State& state)
    {
        DevicePeer peer;
        makeEcho (peer);

        QuorCommSerial link;
        std::atomic<int> answers { 0 };
        link.payloadCallback = [&] (const juce::uint8*, juce::uint16, juce::uint8 seq)
        {
            link.setResponseReceived (seq);
            ++answers;
        };

        link.portPath = peer.getPath();
        link.open();

        const auto deadline = juce::Time::getMillisecondCounter() + 3000;
        while (! link.isOpen() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);

        if (! link.isOpen())
        {
            state.SkipWithError ("link did not open");
            return;
        }

        juce::uint8 seq = 0;

        for (auto _ : state)
        {
            const int before = answers.load();
            link.write (payload.data(), (juce::uint16) payload.size(), seq, true, version2);
            seq = (juce::uint8) ((seq + 1) % 255);

            while (answers.load() == before || ! link.isOutputAvailable())
                std::this_thread::yield();
        }

        link.close();
        while (link.status.load() != closingSuccess)
            juce::Thread::sleep (1);
    }

    void bareEcho (benchmark::State& state)
    {
        DevicePeer peer;
        makeEcho (peer);

        const int fd = mivubench::openRawPty (peer.getPath().toRawUTF8());

        if (fd < 0)
        {
            state.SkipWithError ("cannot open the pty");
            return;
        }

        std::vector<juce::uint8> frame ((size_t) QuorCommPacket::frameSize ((int) payload.size()));
        QuorCommPacket packet { frame.data(), (juce::uint16) frame.size(), version2 };
        packet.prepare (0, payload.data(), (juce::uint16) payload.size());

        std::vector<juce::uint8> back (frame.size());

        for (auto _ : state)
        {
            if (! mivubench::writeAndReadEcho (fd, frame.data(), frame.size(), back.data()))
            {
                state.SkipWithError ("echo failed");
                break;
            }
        }

        ::close (fd);
    }
}

BENCHMARK (bareEcho)->Name ("PtyEchoRoundTrip")->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (linkRoundTrip)->Name ("SerialLinkRoundTrip")->Unit (benchmark::kMicrosecond)->UseRealTime();
