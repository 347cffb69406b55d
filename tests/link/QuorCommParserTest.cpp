#include "link/QuorComm.h"
#include "link/QuorCommPacket.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // A link with nothing but the parser, recording what it delivers.
    class ParserOnly : public QuorComm
    {
    public:
        ParserOnly()
        {
            payloadCallback = [this] (const juce::uint8* data, juce::uint16 length, juce::uint8 seq)
            {
                received.push_back ({ Bytes (data, data + length), seq });
            };
        }

        void open() override {}
        bool isOpen() override { return false; }
        void close() override {}
        bool isOutputAvailable() override { return false; }
        void setResponseReceived (juce::uint8) override {}
        void write (const juce::uint8*, juce::uint16, juce::uint8, bool, CommsSignatureVersion) override {}

        void feed (const Bytes& bytes) { parse (bytes.data(), (juce::uint16) bytes.size()); }

        struct Frame { Bytes payload; juce::uint8 sequenceNumber; };
        std::vector<Frame> received;
    };

    Bytes frame (CommsSignatureVersion version, juce::uint8 seq, const Bytes& payload)
    {
        Bytes out ((size_t) QuorCommPacket::frameSize ((int) payload.size()));
        QuorCommPacket packet;
        packet.buffer = out.data();
        packet.size = (juce::uint16) out.size();
        packet.version = version;
        packet.prepare (seq, payload.data(), (juce::uint16) payload.size());
        return out;
    }

    Bytes operator+ (Bytes a, const Bytes& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    const Bytes examplePayload { 0x02, 0x01, 0x00, 0x01 };
}

TEST (QuorCommPacket, BuildsTheKnownFramesByteForByte)
{
    EXPECT_EQ (frame (version2, 0, examplePayload),
               (Bytes { 0x82, 0x01, 0x00, 0x00, 0x04, 0x02, 0x01, 0x00, 0x01, 0x12, 0xD9 }));
    EXPECT_EQ (frame (version1, 5, examplePayload),
               (Bytes { 0x2D, 0x3E, 0x05, 0x00, 0x04, 0x02, 0x01, 0x00, 0x01, 0xB1, 0x76 }));
    // Anything but 2 is version 1.
    EXPECT_EQ (frame ((CommsSignatureVersion) 0, 5, examplePayload), frame (version1, 5, examplePayload));
}

TEST (QuorCommParser, DeliversAFrameSplitDownToSingleBytes)
{
    const auto bytes = frame (version2, 7, examplePayload);

    for (size_t chunk : { bytes.size(), (size_t) 3, (size_t) 1 })
    {
        ParserOnly link;

        for (size_t i = 0; i < bytes.size(); i += chunk)
            link.parse (bytes.data() + i, (juce::uint16) std::min (chunk, bytes.size() - i));

        ASSERT_EQ (link.received.size(), 1u) << "chunk " << chunk;
        EXPECT_EQ (link.received[0].payload, examplePayload);
        EXPECT_EQ (link.received[0].sequenceNumber, 7);
    }
}

TEST (QuorCommParser, StreamCases)
{
    const auto good1 = frame (version1, 1, examplePayload);
    const auto good2 = frame (version2, 2, Bytes { 0xAA, 0xBB });
    auto badCrc = frame (version2, 3, examplePayload);
    badCrc.back() ^= 0x01;

    // Parser statistics: first start byte not recognised, wrong second start
    // byte, zero (or over-long) length, CRC mismatch, good frames.
    using Counters = std::array<juce::uint32, 5>;

    struct Case { const char* name; Bytes stream; std::vector<juce::uint8> expectedSequenceNumbers; Counters counters; };

    const Case cases[] = {
        { "garbage before a frame", Bytes { 0x00, 0xFF, 0x3E, 0x01, 0x13 } + good2, { 2 }, { 5, 0, 0, 0, 1 } },
        // The second 2D resets the parser, then 3E and the rest are skipped in state 0.
        { "2D 2D 3E loses its frame", Bytes { 0x2D } + good1, {}, { 10, 1, 0, 0, 0 } },
        // Each version has its own second start byte.
        { "82 then version 1's 3E", Bytes { 0x82, 0x3E } + good2, { 2 }, { 0, 1, 0, 0, 1 } },
        { "2D then version 2's 01", Bytes { 0x2D, 0x01 } + good1, { 1 }, { 0, 1, 0, 0, 1 } },
        { "zero length, then a frame", Bytes { 0x82, 0x01, 0x09, 0x00, 0x00 } + good1, { 1 }, { 0, 0, 1, 0, 1 } },
        { "bad CRC, then a good frame", badCrc + good1, { 1 }, { 0, 0, 0, 1, 1 } },
        { "v1 and v2 interleaved", good1 + good2 + good1 + good2, { 1, 2, 1, 2 }, { 0, 0, 0, 0, 4 } },
        { "over-long length, then a frame", Bytes { 0x82, 0x01, 0x04, 0x04, 0x01 } + Bytes (40, 0x11) + good2, { 2 }, { 40, 0, 1, 0, 1 } },
    };

    for (const auto& c : cases)
    {
        ParserOnly link;
        link.feed (c.stream);

        std::vector<juce::uint8> seqs;
        for (auto& f : link.received)
            seqs.push_back (f.sequenceNumber);

        EXPECT_EQ (seqs, c.expectedSequenceNumbers) << c.name;
        EXPECT_EQ ((Counters { link.unrecognisedStartByteCount, link.wrongSecondStartByteCount, link.zeroLengthCount,
                               link.crcMismatchCount, link.goodFrameCount }),
                   c.counters) << c.name;
    }
}
