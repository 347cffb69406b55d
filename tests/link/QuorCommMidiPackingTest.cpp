#include "link/MidiSysEx.h"
#include "link/QuorCommPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    Bytes rawOf (const juce::MidiMessage& m)
    {
        return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    Bytes pack (const Bytes& bytes)
    {
        Bytes packed ((size_t) MidiSysEx::packedSize ((int) bytes.size()) + 8, 0xEE);
        const auto n = byte_encodeStream8BitTo7Bit (bytes.data(), packed.data(), (juce::uint16) bytes.size());
        EXPECT_EQ ((int) n, MidiSysEx::packedSize ((int) bytes.size()));
        packed.resize (n);
        return packed;
    }

    const Bytes exampleFrame { 0x82, 0x01, 0x00, 0x00, 0x04, 0x02, 0x01, 0x00, 0x01, 0x12, 0xD9 };
}

TEST (QuorCommMidiPacking, ExampleFrameTravelsByteForByte)
{
    // The frame itself, as the link builds it.
    const Bytes payload { 0x02, 0x01, 0x00, 0x01 };
    Bytes frame (QuorCommPacket::frameSize ((int) payload.size()));
    QuorCommPacket packet;
    packet.buffer = frame.data();
    packet.size = (juce::uint16) frame.size();
    packet.version = version2;
    packet.prepare (0, payload.data(), (juce::uint16) payload.size());
    ASSERT_EQ (frame, exampleFrame);

    EXPECT_EQ (rawOf (MidiSysEx::makeFrameMessage (frame.data(), (int) frame.size(), true)),
               (Bytes { 0xF0, 0x00, 0x02, 0x03, 0x00, 0x00, 0x40, 0x40, 0x40, 0x00,
                        0x00, 0x02, 0x48, 0x48, 0x0D, 0xF7 }));

    EXPECT_EQ (rawOf (MidiSysEx::makeNibbleMessage (frame.data(), (int) frame.size())),
               (Bytes { 0xF0, 0x08, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00,
                        0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0x0D, 0x09, 0xF7 }));

    // A version 1 frame carries no marker: the first data byte is packed data.
    const auto v1 = rawOf (MidiSysEx::makeFrameMessage (frame.data(), (int) frame.size(), false));
    ASSERT_EQ (v1.size(), 15u);
    EXPECT_EQ (v1[1], 0x02);
}

TEST (QuorCommMidiPacking, PackedSizes)
{
    struct Case { int frameSize, packedSize; };
    for (auto c : { Case { 1, 2 }, Case { 6, 7 }, Case { 7, 8 }, Case { 8, 10 }, Case { 10, 12 },
                    Case { 14, 16 }, Case { 1791, 2047 } })
    {
        SCOPED_TRACE (c.frameSize);
        EXPECT_EQ (MidiSysEx::packedSize (c.frameSize), c.packedSize);
        EXPECT_EQ ((int) pack (Bytes ((size_t) c.frameSize, 0xFF)).size(), c.packedSize);
    }

    // The whole message of a 10-byte version 2 frame: F0 00, 12 packed, F7.
    const Bytes tenBytes (10, 0x5A);
    EXPECT_EQ (MidiSysEx::makeFrameMessage (tenBytes.data(), 10, true).getRawDataSize(), 15);
}

TEST (QuorCommMidiPacking, RoundTripForEveryLengthUpToTheLimit)
{
    juce::Random random (42);
    Bytes frame ((size_t) MidiSysEx::maxFrameSize);
    for (auto& b : frame)
        b = (juce::uint8) random.nextInt (256);

    for (int length = 1; length <= MidiSysEx::maxFrameSize; ++length)
    {
        const Bytes original (frame.begin(), frame.begin() + length);
        const auto packed = pack (original);

        bool all7Bit = true;
        for (auto b : packed)
            all7Bit = all7Bit && b < 0x80;

        const auto unpacked = MidiSysEx::unpack (packed);
        if (! all7Bit || unpacked != original)
        {
            ADD_FAILURE() << "length " << length << (all7Bit ? ": round trip differs" : ": byte above 0x7F");
            return;
        }
    }
}

TEST (QuorCommMidiPacking, UnpackIgnoresBitSevenAndCountsPartialGroups)
{
    const Bytes frame { 0x82, 0x01, 0x00, 0x00, 0x04, 0x02, 0x01, 0x00, 0x01, 0x12, 0xD9 };
    auto packed = pack (frame);

    for (auto& b : packed)
        b |= 0x80;

    EXPECT_EQ (MidiSysEx::unpack (packed), frame);

    // r packed bytes of a last group give r - 1 bytes; a lone byte gives none.
    struct Case { int packedCount, produced; };
    for (auto c : { Case { 0, 0 }, Case { 1, 0 }, Case { 2, 1 }, Case { 8, 7 }, Case { 9, 7 }, Case { 15, 13 } })
    {
        SCOPED_TRACE (c.packedCount);
        Bytes in ((size_t) c.packedCount, 0x7F), out ((size_t) c.packedCount + 1, 0);
        EXPECT_EQ ((int) byte_encodeStream7BitTo8Bit (in.data(), out.data(), (juce::uint16) c.packedCount), c.produced);
    }
}

TEST (QuorCommMidiPacking, PackedDataSkipsTheVersionMarkerOnly)
{
    struct Case { Bytes raw, data; };
    const std::vector<Case> cases {
        { { 0xF0, 0x00, 0x02, 0x03, 0xF7 }, { 0x02, 0x03 } },
        { { 0xF0, 0x02, 0x00, 0x03, 0xF7 }, { 0x02, 0x00, 0x03 } },
        { { 0xF0, 0x00, 0xF7 }, {} },
        { { 0xF0, 0xF7 }, {} },
    };

    for (auto& c : cases)
    {
        const juce::MidiMessage m (c.raw.data(), (int) c.raw.size());
        EXPECT_EQ (MidiSysEx::packedDataOf (m), c.data);
    }

    EXPECT_TRUE (MidiSysEx::packedDataOf (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)).empty());
}
