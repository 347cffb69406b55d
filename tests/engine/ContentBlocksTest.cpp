#include "engine/ContentBlocks.h"

#include "device/MivuMode.h"

#include <gtest/gtest.h>

using Bytes = ContentBlocks::Bytes;

namespace
{
    // Bit-by-bit CRC-16/ARC, written apart from the link's table-free version.
    juce::uint16 referenceCrc (const juce::uint8* data, size_t n)
    {
        juce::uint16 crc = 0;
        for (size_t i = 0; i < n; ++i)
            for (int bit = 0; bit < 8; ++bit)
            {
                const bool mix = ((crc ^ (data[i] >> bit)) & 1) != 0;
                crc = (juce::uint16) (crc >> 1);
                if (mix)
                    crc ^= 0xA001;
            }
        return crc;
    }

    Bytes counting (size_t n, int start = 0)
    {
        Bytes b (n);
        for (size_t i = 0; i < n; ++i)
            b[i] = (juce::uint8) ((start + (int) i) * 7 + 3);
        return b;
    }

    juce::String b64 (const Bytes& b) { return juce::Base64::toBase64 (b.data(), b.size()); }

    unsigned le16 (const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
    juce::uint32 le32 (const Bytes& b, size_t at)
    {
        return (juce::uint32) b[at] | ((juce::uint32) b[at + 1] << 8) | ((juce::uint32) b[at + 2] << 16)
               | ((juce::uint32) b[at + 3] << 24);
    }

    // A reply block of a range read: 12 header bytes (the count in byte 3), then data.
    Bytes rangeReply (juce::uint8 announced, const Bytes& data)
    {
        Bytes b (12, 0);
        b[3] = announced;
        b.insert (b.end(), data.begin(), data.end());
        return b;
    }
}

TEST (ContentBlocks, SeekerBlocksOfBassCarryTheirCrcHighFirstAndThePartNumber)
{
    const std::vector<juce::String> texts { b64 (counting (28, 0)), b64 (counting (28, 50)), b64 (counting (28, 99)) };

    const auto blocks = ContentBlocks::buildRecordBlocks (MivuMode::bass, texts, ContentBlocks::seekerRecordSize);
    ASSERT_TRUE (blocks.has_value());
    ASSERT_EQ (blocks->size(), 3u);

    for (size_t i = 0; i < 3; ++i)
    {
        const auto record = counting (28, i == 0 ? 0 : (i == 1 ? 50 : 99));
        Bytes expected;
        const auto crc = referenceCrc (record.data(), record.size());
        expected.push_back ((juce::uint8) (crc >> 8));
        expected.push_back ((juce::uint8) (crc & 0xFF));
        expected.push_back (2);
        expected.insert (expected.end(), record.begin(), record.end());
        EXPECT_EQ ((*blocks)[i], expected) << "block " << i;
    }
}

TEST (ContentBlocks, RecordBlocksTakeExactlyTheRecordLength)
{
    struct Case { size_t decoded; size_t recordSize; };
    const Case cases[] = { { 200, 177 }, { 176, 177 }, { 256, 256 }, { 10, 47 }, { 0, 14 } };

    for (const auto& c : cases)
    {
        const auto source = counting (c.decoded);
        const auto block = ContentBlocks::buildRecordBlock (MivuMode::drums, b64 (source), c.recordSize);
        ASSERT_TRUE (block.has_value());
        ASSERT_EQ (block->size(), c.recordSize + 3);

        Bytes record (c.recordSize, 0);
        std::copy_n (source.begin(), std::min (c.decoded, c.recordSize), record.begin());
        EXPECT_EQ (Bytes (block->begin() + 3, block->end()), record) << c.decoded << " into " << c.recordSize;

        const auto crc = referenceCrc (record.data(), record.size());
        EXPECT_EQ ((*block)[0], crc >> 8);
        EXPECT_EQ ((*block)[1], crc & 0xFF);
        EXPECT_EQ ((*block)[2], 3);
    }
}

TEST (ContentBlocks, AListWithATextThatIsNotBase64IsRefusedWhole)
{
    const std::vector<juce::String> texts { b64 (counting (28)), "not*base64" };
    EXPECT_FALSE (ContentBlocks::buildRecordBlocks (MivuMode::lead, texts, 28).has_value());

    const auto empty = ContentBlocks::buildRecordBlocks (MivuMode::lead, {}, 177);
    ASSERT_TRUE (empty.has_value());
    EXPECT_TRUE (empty->empty());
}

TEST (ContentBlocks, PatternsAreCutInto499ByteChunks)
{
    struct Case { std::vector<size_t> sizes; std::vector<std::vector<unsigned>> chunks; };
    // chunks: per block {index, offset, length, final}
    const Case cases[] = {
        { { 499 }, { { 0, 0, 499, 1 } } },
        { { 500 }, { { 0, 0, 499, 0 }, { 0, 499, 1, 1 } } },
        { { 1200 }, { { 0, 0, 499, 0 }, { 0, 499, 499, 0 }, { 0, 998, 202, 1 } } },
        { { 1200, 10 }, { { 0, 0, 499, 0 }, { 0, 499, 499, 0 }, { 0, 998, 202, 0 }, { 1, 0, 10, 1 } } },
        { { 100, 100, 100 }, { { 0, 0, 100, 0 }, { 1, 0, 100, 0 }, { 2, 0, 100, 1 } } },
        { { 0 }, { { 0, 0, 0, 1 } } },
    };

    for (const auto& c : cases)
    {
        std::vector<ContentBlocks::Pattern> patterns;
        std::vector<Bytes> sources;
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            sources.push_back (counting (c.sizes[i], (int) i * 13));
            patterns.emplace_back (b64 (sources.back()), (juce::uint32) (0x01020304u + i));
        }

        const auto blocks = ContentBlocks::buildPatternBlocks (MivuMode::chords, patterns);
        ASSERT_TRUE (blocks.has_value());
        ASSERT_EQ (blocks->size(), c.chunks.size());

        for (size_t b = 0; b < blocks->size(); ++b)
        {
            const auto& block = (*blocks)[b];
            const auto index = c.chunks[b][0], offset = c.chunks[b][1], length = c.chunks[b][2];
            SCOPED_TRACE ("block " + std::to_string (b) + " of sizes starting " + std::to_string (c.sizes[0]));
            ASSERT_EQ (block.size(), 13 + length);
            EXPECT_EQ (block[0], 1);
            EXPECT_EQ (block[1], index);
            EXPECT_EQ (le16 (block, 2), c.sizes[index]);
            EXPECT_EQ (le32 (block, 4), 0x01020304u + index);
            EXPECT_EQ (le16 (block, 8), offset);
            EXPECT_EQ (le16 (block, 10), length);
            EXPECT_EQ (block[12], c.chunks[b][3]);
            EXPECT_EQ (Bytes (block.begin() + 13, block.end()),
                       Bytes (sources[index].begin() + offset, sources[index].begin() + offset + length));
        }
    }
}

TEST (ContentBlocks, OnlyTheFirstTwelvePatternsAreSentAndNoneCarriesTheFinalFlag)
{
    std::vector<ContentBlocks::Pattern> patterns;
    for (int i = 0; i < 14; ++i)
        patterns.emplace_back (b64 (counting (20, i)), 0u);

    const auto blocks = ContentBlocks::buildPatternBlocks (MivuMode::lead, patterns);
    ASSERT_TRUE (blocks.has_value());
    ASSERT_EQ (blocks->size(), 12u);
    EXPECT_EQ (blocks->back()[1], 11);
    for (const auto& block : *blocks)
        EXPECT_EQ (block[12], 0);
}

TEST (ContentBlocks, APatternTooLongForItsSixteenBitFieldsIsRefused)
{
    const std::vector<ContentBlocks::Pattern> fits { { b64 (Bytes (65535, 9)), 1u } };
    const auto ok = ContentBlocks::buildPatternBlocks (MivuMode::bass, fits);
    ASSERT_TRUE (ok.has_value());
    EXPECT_EQ (le16 (ok->back(), 2), 65535u);
    EXPECT_EQ (le16 (ok->back(), 8) + le16 (ok->back(), 10), 65535u);

    const std::vector<ContentBlocks::Pattern> tooLong { { b64 (counting (10)), 1u }, { b64 (Bytes (65536, 9)), 2u } };
    EXPECT_FALSE (ContentBlocks::buildPatternBlocks (MivuMode::bass, tooLong).has_value());
}

TEST (ContentBlocks, LoopMetadataBlockHoldsTheNumbersLittleEndianUnderItsCrc)
{
    ContentBlocks::LoopMetadata m;
    m.writeIndex = 5;
    m.recordStartTime = 0;
    m.recordStopTime = 96000;
    m.lastEventTime = 95000;
    m.nBars = 4;

    const auto block = ContentBlocks::buildLoopMetadataBlock (MivuMode::drums, m);
    ASSERT_EQ (block.size(), 24u);

    const Bytes numbers { 0x05, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x77, 0x01, 0x00, 0x18, 0x73, 0x01, 0x00, 0x04, 0x00, 0, 0 };
    EXPECT_EQ (Bytes (block.begin() + 4, block.end()), numbers);
    EXPECT_EQ (block[2], 3);
    EXPECT_EQ (block[3], 0);
    const auto crc = referenceCrc (numbers.data(), numbers.size());
    EXPECT_EQ (block[0], crc >> 8);
    EXPECT_EQ (block[1], crc & 0xFF);

    EXPECT_EQ (ContentBlocks::decodeLoopMetadata (block), m);
}

TEST (ContentBlocks, LoopEventDataIsCutInto500ByteChunksWithTheirOffsets)
{
    struct Case { size_t size; std::vector<size_t> lengths; };
    const Case cases[] = { { 1000, { 500, 500 } }, { 1001, { 500, 500, 1 } }, { 1, { 1 } }, { 0, {} } };

    for (const auto& c : cases)
    {
        const auto data = counting (c.size);
        const auto blocks = ContentBlocks::buildLoopEventBlocks (MivuMode::lead, data);
        ASSERT_EQ (blocks.size(), c.lengths.size()) << c.size;

        size_t offset = 0;
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const auto& block = blocks[i];
            ASSERT_EQ (block.size(), 12 + c.lengths[i]);
            EXPECT_EQ (block[2], 0);
            EXPECT_EQ (le16 (block, 4), c.lengths[i]);
            EXPECT_EQ (le16 (block, 6), 0u);
            EXPECT_EQ (le32 (block, 8), offset);
            EXPECT_EQ (Bytes (block.begin() + 12, block.end()),
                       Bytes (data.begin() + (long) offset, data.begin() + (long) (offset + c.lengths[i])));
            const auto crc = referenceCrc (block.data() + 4, block.size() - 4);
            EXPECT_EQ (block[0], crc >> 8);
            EXPECT_EQ (block[1], crc & 0xFF);
            offset += c.lengths[i];
        }
    }
}

TEST (ContentBlocks, RangeRequestsCoverTheMaximumIn500ByteSteps)
{
    struct Case { juce::uint32 maxSize; size_t count; juce::uint32 lastOffset; juce::uint32 lastLength; };
    const Case cases[] = {
        { ContentBlocks::maxModifierReadSize, 8, 3500, 40 },
        { ContentBlocks::maxSeekerReadSize, 2, 500, 172 },
        { ContentBlocks::maxLoopEventReadSize, 9, 4000, 96 },
    };

    for (const auto& c : cases)
    {
        const auto requests = ContentBlocks::buildRangeRequests (MivuMode::bass, c.maxSize);
        ASSERT_EQ (requests.size(), c.count);
        for (size_t i = 0; i < requests.size(); ++i)
        {
            ASSERT_EQ (requests[i].size(), 10u);
            EXPECT_EQ (requests[i][0], 2);
            EXPECT_EQ (requests[i][1], 0);
            EXPECT_EQ (le32 (requests[i], 2), 500u * i);
        }
        EXPECT_EQ (le32 (requests.back(), 2), c.lastOffset);
        EXPECT_EQ (le32 (requests.back(), 6), c.lastLength);
    }

    EXPECT_EQ (ContentBlocks::buildShortRequest (MivuMode::chords), (Bytes { 0, 0, 1 }));
    EXPECT_EQ (ContentBlocks::buildShortRequest (MivuMode::mixer), (Bytes { 0, 0, 0 }));
}

TEST (ContentBlocks, ARecordReadIsCompleteOnceTheAnnouncedRecordsHaveArrived)
{
    struct Case { std::vector<Bytes> blocks; size_t recordSize; bool complete; };
    const Case cases[] = {
        { { rangeReply (2, counting (354)) }, 177, true },
        { { rangeReply (3, counting (488)) }, 177, false },
        { { rangeReply (3, counting (488)), rangeReply (0, counting (43)) }, 177, true },
        { { rangeReply (0, {}) }, 28, true },
        { { rangeReply (0, counting (28)) }, 28, true },
        { { Bytes { 0, 0 } }, 28, true },
        { {}, 28, false },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (ContentBlocks::isRecordReadComplete (cases[i].blocks, cases[i].recordSize), cases[i].complete) << i;
}

TEST (ContentBlocks, RecordsAreDecodedAcrossBlocksWithoutTheirHeaders)
{
    const auto data = counting (177 * 3);
    // The second record straddles the two blocks.
    const std::vector<Bytes> blocks { rangeReply (3, Bytes (data.begin(), data.begin() + 250)),
                                      rangeReply (0, Bytes (data.begin() + 250, data.end())),
                                      Bytes (5, 0xEE) };

    const auto records = ContentBlocks::decodeRecords (blocks, 177);
    ASSERT_EQ (records.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (records[i], b64 (Bytes (data.begin() + (long) (i * 177), data.begin() + (long) ((i + 1) * 177))));

    // A device that announces none still has the records it sent stored.
    EXPECT_EQ (ContentBlocks::decodeRecords ({ rangeReply (0, counting (56)) }, 28).size(), 2u);

    // An incomplete tail is dropped, never padded into a record.
    const auto withTail = ContentBlocks::decodeRecords ({ rangeReply (1, counting (28 + 5)) }, 28);
    ASSERT_EQ (withTail.size(), 1u);
    EXPECT_EQ (withTail[0], b64 (counting (28)));
}

TEST (ContentBlocks, CurveAndMetadataRepliesAreReadFromTheirOwnOffsets)
{
    Bytes curve { 9, 9, 9 };
    const auto curveData = counting (256);
    curve.insert (curve.end(), curveData.begin(), curveData.end());
    EXPECT_EQ (ContentBlocks::joinBlockData ({ curve }, ContentBlocks::curveReplyHeaderSize), curveData);

    Bytes meta (24, 0);
    meta[20] = 0x10;
    meta[21] = 0x00;
    meta[4] = 0xFF; meta[5] = 0xFF; meta[6] = 0xFF; meta[7] = 0x7F;
    const auto decoded = ContentBlocks::decodeLoopMetadata (meta);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (decoded->nBars, 16);
    EXPECT_EQ (decoded->writeIndex, 0x7FFFFFFF);

    meta[21] = 0xFF;
    EXPECT_EQ (ContentBlocks::decodeLoopMetadata (meta)->nBars, 0xFF10);
    EXPECT_FALSE (ContentBlocks::decodeLoopMetadata (Bytes (21, 0)).has_value());
}

TEST (ContentBlocks, DefaultPiecesHaveTheirRecordLengths)
{
    const auto modifiers = ContentBlocks::getDefaultModifiers (MivuMode::chords);
    ASSERT_EQ (modifiers.size(), 1u);
    EXPECT_EQ (ContentBlocks::decodeBase64 (modifiers[0])->size(), 177u);
    EXPECT_TRUE (ContentBlocks::getDefaultModifiers (MivuMode::bass).empty());
    EXPECT_TRUE (ContentBlocks::getDefaultModifiers (MivuMode::mixer).empty());

    struct Case { MivuMode::ModeId mode; size_t count; };
    for (const auto& c : { Case { MivuMode::drums, 4 }, Case { MivuMode::bass, 9 }, Case { MivuMode::chords, 8 },
                           Case { MivuMode::lead, 9 }, Case { MivuMode::mixer, 0 }, Case { MivuMode::noMode, 0 } })
    {
        const auto seekers = ContentBlocks::getDefaultSeekers (c.mode);
        ASSERT_EQ (seekers.size(), c.count) << c.mode;
        for (const auto& s : seekers)
            EXPECT_EQ (ContentBlocks::decodeBase64 (s)->size(), 28u);
    }

    EXPECT_EQ (ContentBlocks::decodeBase64 (ContentBlocks::getDefaultGestureCurveAssignments()), Bytes (47, 1));
    EXPECT_EQ (ContentBlocks::decodeBase64 (ContentBlocks::getDefaultEventCurveAssignments()), Bytes (14, 1));
}
