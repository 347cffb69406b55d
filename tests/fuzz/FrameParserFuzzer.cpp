// Fuzzes the frame parser with arbitrary byte streams and with frames built
// from the input by the frame builder.
//
// Properties:
// - a delivered payload is 1 to 1024 bytes and lies inside the parser's buffer;
// - the parser never holds more payload bytes than its buffer;
// - every delivery is a whole CRC-valid frame that stands in the stream, in
//   order and without overlapping the one before;
// - how the stream is cut into parse calls changes nothing;
// - a frame built from the input is delivered exactly once, unchanged, after
//   any cut, and a corrupted copy of it is dropped without losing the frame
//   that follows.

#include "link/QuorComm.h"
#include "link/QuorCommPacket.h"

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/RecordingLink.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Split points and corruptions come from the input itself, so every run of
    // an input is the same run.
    struct InputRandom
    {
        explicit InputRandom (const uint8_t* data, size_t size)
        {
            for (size_t i = 0; i < size; ++i)
                state = (state ^ data[i]) * 0x100000001B3ull;
        }

        uint64_t next()
        {
            state ^= state >> 33;
            state *= 0xFF51AFD7ED558CCDull;
            state ^= state >> 33;
            return state;
        }

        size_t below (size_t limit) { return limit == 0 ? 0 : (size_t) (next() % limit); }

        uint64_t state = 0xCBF29CE484222325ull;
    };

    Bytes buildFrame (const Bytes& payload, juce::uint8 sequence, CommsSignatureVersion version)
    {
        Bytes frame ((size_t) QuorCommPacket::frameSize ((int) payload.size()));
        QuorCommPacket packet;
        packet.buffer = frame.data();
        packet.size = (juce::uint16) frame.size();
        packet.version = version;
        packet.prepare (sequence, payload.data(), (juce::uint16) payload.size());
        return frame;
    }

    void feedByteByByte (RecordingLink& link, const uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            link.feed (data + i, 1);
            FUZZ_CHECK (link.parseState >= 0 && link.parseState <= 7);
            FUZZ_CHECK (link.payloadIndex <= QuorComm::maxPayloadSize);
        }
    }

    void feedInRandomCuts (RecordingLink& link, const uint8_t* data, size_t size, InputRandom& random)
    {
        size_t offset = 0;

        while (offset < size)
        {
            const auto chunk = 1 + random.below (std::min<size_t> (size - offset, 64));
            link.feed (data + offset, chunk);
            offset += chunk;
        }
    }

    void checkArbitraryStream (const uint8_t* data, size_t size, InputRandom& random)
    {
        RecordingLink whole, byteByByte, cut;
        whole.feed (data, size);
        feedByteByByte (byteByByte, data, size);
        feedInRandomCuts (cut, data, size, random);

        FUZZ_CHECK (byteByByte.deliveries == whole.deliveries);
        FUZZ_CHECK (cut.deliveries == whole.deliveries);

        size_t previousEnd = 0;

        for (auto& delivery : byteByByte.deliveries)
        {
            const auto frame = RecordingLink::frameOf (delivery);
            FUZZ_CHECK (delivery.endOffset >= previousEnd + frame.size());

            const auto start = delivery.endOffset - frame.size();
            FUZZ_CHECK (std::memcmp (data + start, frame.data(), frame.size()) == 0);
            previousEnd = delivery.endOffset;
        }
    }

    void checkBuiltFrame (const uint8_t* data, size_t size, InputRandom& random)
    {
        if (size == 0)
            return;

        const Bytes payload (data, data + std::min<size_t> (size, QuorComm::maxPayloadSize));
        const auto sequence = (juce::uint8) random.next();

        for (auto version : { version1, version2 })
        {
            const auto frame = buildFrame (payload, sequence, version);
            const RecordingLink::Delivery expected { payload, sequence, version == version2 ? 2 : 1, 0 };

            // Cut once at any point: the same single delivery.
            {
                RecordingLink link;
                const auto cutAt = random.below (frame.size() + 1);
                link.feed (frame.data(), cutAt);
                link.feed (frame.data() + cutAt, frame.size() - cutAt);

                FUZZ_CHECK (link.deliveries.size() == 1);
                FUZZ_CHECK (link.deliveries.front() == expected);
                FUZZ_CHECK (link.parseState == 0);
            }

            // Corrupt the sequence number or a payload byte: the length still
            // holds, so the parser reads the whole frame, drops it on its CRC
            // and delivers the good frame right after it.
            {
                auto corrupt = frame;
                const auto index = 2 + random.below (payload.size() + 1);
                const auto at = index == 2 ? 2 : index + 2;
                corrupt[at] = (juce::uint8) (corrupt[at] ^ (1 + random.below (255)));

                Bytes stream (corrupt);
                stream.insert (stream.end(), frame.begin(), frame.end());

                RecordingLink link;
                feedInRandomCuts (link, stream.data(), stream.size(), random);

                FUZZ_CHECK (link.deliveries.size() == 1);
                FUZZ_CHECK (link.deliveries.front() == expected);
                FUZZ_CHECK (link.deliveries.front().endOffset == stream.size());
            }
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    InputRandom random (data, size);
    checkArbitraryStream (data, size, random);
    checkBuiltFrame (data, size, random);
    return 0;
}
