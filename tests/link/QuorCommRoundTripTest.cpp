#include "link/Crc16.h"
#include "link/QuorComm.h"
#include "link/QuorCommPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    class Parser : public QuorComm
    {
    public:
        Parser()
        {
            payloadCallback = [this] (const juce::uint8* data, juce::uint16 length, juce::uint8 seq)
            {
                payloads.push_back (Bytes (data, data + length));
                sequenceNumbers.push_back (seq);
            };
        }

        void open() override {}
        bool isOpen() override { return false; }
        void close() override {}
        bool isOutputAvailable() override { return false; }
        void setResponseReceived (juce::uint8) override {}
        void write (const juce::uint8*, juce::uint16, juce::uint8, bool, CommsSignatureVersion) override {}

        std::vector<Bytes> payloads;
        std::vector<int> sequenceNumbers;
    };

    Bytes randomBytes (juce::Random& r, int count)
    {
        Bytes b ((size_t) count);
        for (auto& x : b)
            x = (juce::uint8) r.nextInt (256);
        return b;
    }

    Bytes build (const Bytes& payload, juce::uint8 seq, CommsSignatureVersion version)
    {
        Bytes frame ((size_t) QuorCommPacket::frameSize ((int) payload.size()));
        QuorCommPacket packet { frame.data(), (juce::uint16) frame.size(), version };
        packet.prepare (seq, payload.data(), (juce::uint16) payload.size());
        return frame;
    }

    // Feeds the bytes in random pieces, single bytes included.
    void feedInPieces (Parser& parser, const Bytes& bytes, juce::Random& r)
    {
        size_t at = 0;
        while (at < bytes.size())
        {
            const auto piece = juce::jmin (bytes.size() - at, (size_t) (1 + r.nextInt (r.nextBool() ? 3 : 300)));
            parser.parse (bytes.data() + at, (juce::uint16) piece);
            at += piece;
        }
    }

    constexpr juce::int64 seed = 0x51C0FFEE;
}

TEST (Crc16, MatchesTheArcCheckValue)
{
    const char* check = "123456789";
    Crc16 crc;
    for (const char* c = check; *c != 0; ++c)
        crc.update ((juce::uint8) *c);

    EXPECT_EQ (crc.value, 0xBB3D);
    EXPECT_EQ (Crc16::calculate (reinterpret_cast<const juce::uint8*> (check), 9), 0xBB3D);
}

TEST (QuorCommRoundTrip, EveryBuiltFrameParsesBackInAStream)
{
    juce::Random r (seed);
    Parser parser;
    Bytes stream;
    std::vector<Bytes> sent;
    std::vector<int> sentSeqs;

    for (int i = 0; i < 600; ++i)
    {
        const int length = r.nextInt (8) == 0 ? 1 + r.nextInt (QuorComm::maxPayloadSize) : 1 + r.nextInt (40);
        auto payload = randomBytes (r, length);
        const auto seq = (juce::uint8) r.nextInt (256);
        const auto frame = build (payload, seq, r.nextBool() ? version1 : version2);

        stream.insert (stream.end(), frame.begin(), frame.end());
        sent.push_back (std::move (payload));
        sentSeqs.push_back (seq);
    }

    feedInPieces (parser, stream, r);

    EXPECT_EQ (parser.payloads, sent) << "seed " << seed;
    EXPECT_EQ (parser.sequenceNumbers, sentSeqs);
    EXPECT_EQ (parser.goodFrameCount, 600u);
}

TEST (QuorCommRoundTrip, AnySingleCorruptedCoveredByteDropsTheFrame)
{
    juce::Random r (seed + 1);

    for (int i = 0; i < 3000; ++i)
    {
        const int length = 1 + r.nextInt (r.nextBool() ? 16 : QuorComm::maxPayloadSize);
        auto frame = build (randomBytes (r, length), (juce::uint8) r.nextInt (256), r.nextBool() ? version1 : version2);

        // Bytes 0 to 4 + n are covered by the CRC; the CRC bytes are not.
        const int index = r.nextInt (5 + length);
        frame[(size_t) index] ^= (juce::uint8) (1 + r.nextInt (255));

        Parser parser;
        feedInPieces (parser, frame, r);
        ASSERT_TRUE (parser.payloads.empty()) << "case " << i << ", byte " << index << " of " << frame.size();
    }
}
