#include "engine/ContentBlocks.h"

#include "foundation/DebugLog.h"
#include "link/Crc16.h"

namespace
{
    const char* const logSource = "ContentBlocks";

    void putLE16 (ContentBlocks::Bytes& b, size_t at, juce::uint32 v)
    {
        b[at] = (juce::uint8) (v & 0xFF);
        b[at + 1] = (juce::uint8) ((v >> 8) & 0xFF);
    }

    void putLE32 (ContentBlocks::Bytes& b, size_t at, juce::uint32 v)
    {
        for (size_t i = 0; i < 4; ++i)
            b[at + i] = (juce::uint8) ((v >> (8 * i)) & 0xFF);
    }

    void putCrcHighFirst (ContentBlocks::Bytes& b, size_t at, size_t from)
    {
        const auto crc = Crc16::calculate (b.data() + from, b.size() - from);
        b[at] = (juce::uint8) (crc >> 8);
        b[at + 1] = (juce::uint8) (crc & 0xFF);
    }

    int readLE32 (const ContentBlocks::Bytes& b, size_t at)
    {
        juce::uint32 v = 0;
        for (size_t i = 0; i < 4; ++i)
            v |= (juce::uint32) b[at + i] << (8 * i);
        return (int) v;
    }

    std::vector<juce::String> sameTextRepeated (std::initializer_list<const char*> texts)
    {
        std::vector<juce::String> list;
        for (auto* t : texts)
            list.emplace_back (t);
        return list;
    }

    juce::String repeatedByteText (juce::uint8 value, size_t count)
    {
        return ContentBlocks::encodeBase64 (ContentBlocks::Bytes (count, value));
    }

    // The seeker records that several modes share.
    const char* const skA = "AAEAAAgAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==";
    const char* const skB = "ARkAAAgAgBQAAwEBAQAAIEwdAYD/f9MfLSAAAA==";
    const char* const skC = "AQkAAAgAShQAAwEBAQEAAAAAAYD/fwAAfwAAAA==";
    const char* const skD = "AQEAAAgAgRQAAwEBAQEAAAAAAAD/fwAAfwAAAA==";
    const char* const skE = "ASkAAAEAAjIAAgAAAQEAAAAAAAD/fwAAfwAABA==";
    const char* const skF = "ASMAAAEAARQAAgAAAQEAAAAAAAD/fwAAfwAABA==";
    const char* const skG = "ASYAAAEAcBkAAgAAAQEAAAAAAYD/fwAAfwAABA==";
    const char* const skH = "AAkAAAEAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==";
    const char* const skI = "ASgAAAEAcSgAAgAAAQEAAAAAAAD/fwAAfwAABA==";
    const char* const skJ = "AAoAAAEAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==";
    const char* const skK = "AAsAACAAAAAAAAAAAAAAAAAAAAD/fwAAfwAAAA==";

    const char* const chordsDefaultModifier =
        "AgAAAAAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAQgAAAAEAAAAAAAAAAABAAEAIAAAAAAABwwQAAcMDwAHDA8ABAcQAAQHDAADBwwAAwz8AAQM+wAD"
        "BwAAAwgAAAQHAAADBwAAAwcAAAQHAAAEBwAAAwcAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAA";
}

bool ContentBlocks::LoopMetadata::operator== (const LoopMetadata& o) const noexcept
{
    return writeIndex == o.writeIndex && recordStartTime == o.recordStartTime && recordStopTime == o.recordStopTime
           && lastEventTime == o.lastEventTime && nBars == o.nBars;
}

juce::uint8 ContentBlocks::getDevicePartNumber (int mode) noexcept
{
    return (mode >= 0 && mode <= 3) ? (juce::uint8) (3 - mode) : (juce::uint8) 0;
}

std::optional<ContentBlocks::Bytes> ContentBlocks::decodeBase64 (const juce::String& text)
{
    juce::MemoryOutputStream out;
    if (! juce::Base64::convertFromBase64 (out, text))
        return std::nullopt;

    auto* data = static_cast<const juce::uint8*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

juce::String ContentBlocks::encodeBase64 (const Bytes& bytes)
{
    return juce::Base64::toBase64 (bytes.data(), bytes.size());
}

//==============================================================================
std::optional<ContentBlocks::Bytes> ContentBlocks::buildRecordBlock (int mode, const juce::String& base64,
                                                                   size_t recordSize)
{
    auto decoded = decodeBase64 (base64);
    if (! decoded)
        return std::nullopt;

    // The device takes exactly recordSize bytes: a shorter record is padded.
    Bytes block (3 + recordSize, 0);
    std::copy_n (decoded->begin(), std::min (recordSize, decoded->size()), block.begin() + 3);
    block[2] = getDevicePartNumber (mode);
    putCrcHighFirst (block, 0, 3);
    return block;
}

std::optional<std::vector<ContentBlocks::Bytes>> ContentBlocks::buildRecordBlocks (int mode,
                                                                                 const std::vector<juce::String>& texts,
                                                                                 size_t recordSize)
{
    std::vector<Bytes> blocks;
    blocks.reserve (texts.size());

    for (size_t i = 0; i < texts.size(); ++i)
    {
        auto block = buildRecordBlock (mode, texts[i], recordSize);
        if (! block)
        {
            DebugLog (logSource, "record " + juce::String ((int) i) + " of " + juce::String ((int) texts.size())
                                     + " is not valid Base64 - upload of the list refused");
            return std::nullopt;
        }
        blocks.push_back (std::move (*block));
    }

    return blocks;
}

std::optional<std::vector<ContentBlocks::Bytes>> ContentBlocks::buildPatternBlocks (int mode,
                                                                                  const std::vector<Pattern>& patterns)
{
    std::vector<Bytes> blocks;
    const auto count = std::min (patterns.size(), maxPatterns);
    const auto lastIndex = patterns.empty() ? (size_t) 0 : patterns.size() - 1;

    for (size_t i = 0; i < count; ++i)
    {
        const auto decoded = decodeBase64 (patterns[i].first);
        if (! decoded)
        {
            DebugLog (logSource, "pattern " + juce::String ((int) i) + " is not valid Base64 - upload of the patterns refused");
            return std::nullopt;
        }

        const auto total = decoded->size();
        // The length and offset fields are 16 bits wide: wrapped values would
        // make the device write over the start of the pattern.
        if (total > 0xFFFF)
        {
            DebugLog (logSource, "pattern " + juce::String ((int) i) + " is " + juce::String ((juce::int64) total)
                                     + " bytes, more than 65535 - upload of the patterns refused");
            return std::nullopt;
        }

        size_t offset = 0;
        size_t remaining = total;
        for (;;)
        {
            const bool last = remaining < maxPatternChunk + 1;
            const auto length = last ? remaining : maxPatternChunk;

            Bytes block (13 + length, 0);
            block[0] = getDevicePartNumber (mode);
            block[1] = (juce::uint8) i;
            putLE16 (block, 2, (juce::uint32) total);
            putLE32 (block, 4, patterns[i].second);
            putLE16 (block, 8, (juce::uint32) offset);
            putLE16 (block, 10, (juce::uint32) length);
            block[12] = (last && i == lastIndex) ? 1 : 0;
            std::copy_n (decoded->begin() + (std::ptrdiff_t) offset, length, block.begin() + 13);
            blocks.push_back (std::move (block));

            remaining -= length;
            if (remaining == 0)
                break;
            offset += length;
        }
    }

    return blocks;
}

ContentBlocks::Bytes ContentBlocks::buildLoopMetadataBlock (int mode, const LoopMetadata& m)
{
    Bytes block (loopMetadataBlockSize, 0);
    block[2] = getDevicePartNumber (mode);
    putLE32 (block, 4, (juce::uint32) m.writeIndex);
    putLE32 (block, 8, (juce::uint32) m.recordStartTime);
    putLE32 (block, 12, (juce::uint32) m.recordStopTime);
    putLE32 (block, 16, (juce::uint32) m.lastEventTime);
    putLE16 (block, 20, (juce::uint32) m.nBars & 0xFFFF);
    putCrcHighFirst (block, 0, 4);
    return block;
}

std::vector<ContentBlocks::Bytes> ContentBlocks::buildLoopEventBlocks (int mode, const Bytes& eventData)
{
    std::vector<Bytes> blocks;

    for (size_t offset = 0; offset < eventData.size();)
    {
        const auto length = std::min (maxLoopEventChunk, eventData.size() - offset);
        Bytes block (12 + length, 0);
        block[2] = getDevicePartNumber (mode);
        putLE16 (block, 4, (juce::uint32) length);
        putLE32 (block, 8, (juce::uint32) offset);
        std::copy_n (eventData.begin() + (std::ptrdiff_t) offset, length, block.begin() + 12);
        putCrcHighFirst (block, 0, 4);
        blocks.push_back (std::move (block));
        offset += length;
    }

    return blocks;
}

//==============================================================================
ContentBlocks::Bytes ContentBlocks::buildShortRequest (int mode)
{
    return { 0, 0, getDevicePartNumber (mode) };
}

std::vector<ContentBlocks::Bytes> ContentBlocks::buildRangeRequests (int mode, juce::uint32 maxSize)
{
    std::vector<Bytes> requests;
    juce::uint32 offset = 0;

    for (auto remaining = maxSize; remaining > 0;)
    {
        const auto length = std::min (remaining, maxRangeRequestLength);
        Bytes request (10, 0);
        request[0] = getDevicePartNumber (mode);
        putLE32 (request, 2, offset);
        putLE32 (request, 6, length);
        requests.push_back (std::move (request));
        offset += length;
        remaining -= length;
    }

    return requests;
}

ContentBlocks::Bytes ContentBlocks::joinBlockData (const std::vector<Bytes>& blocks, size_t headerSize)
{
    Bytes joined;
    for (const auto& block : blocks)
        if (block.size() > headerSize)
            joined.insert (joined.end(), block.begin() + (std::ptrdiff_t) headerSize, block.end());
    return joined;
}

std::vector<juce::String> ContentBlocks::decodeRecords (const std::vector<Bytes>& blocks, size_t recordSize)
{
    const auto joined = joinBlockData (blocks, rangeReplyHeaderSize);
    std::vector<juce::String> records;

    size_t at = 0;
    for (; at + recordSize <= joined.size(); at += recordSize)
        records.push_back (juce::Base64::toBase64 (joined.data() + at, recordSize));

    if (at < joined.size())
        DebugLog (logSource, "dropped an incomplete record of " + juce::String ((juce::int64) (joined.size() - at))
                                 + " bytes (records are " + juce::String ((juce::int64) recordSize) + " bytes)");

    return records;
}

bool ContentBlocks::isRecordReadComplete (const std::vector<Bytes>& blocks, size_t recordSize)
{
    if (blocks.empty())
        return false;

    const size_t announced = blocks.front().size() > 3 ? blocks.front()[3] : 0;
    size_t total = 0;
    for (const auto& block : blocks)
        if (block.size() > rangeReplyHeaderSize)
            total += block.size() - rangeReplyHeaderSize;

    return total >= announced * recordSize;
}

std::optional<ContentBlocks::LoopMetadata> ContentBlocks::decodeLoopMetadata (const Bytes& block)
{
    if (block.size() < 22)
        return std::nullopt;

    LoopMetadata m;
    m.writeIndex = readLE32 (block, 4);
    m.recordStartTime = readLE32 (block, 8);
    m.recordStopTime = readLE32 (block, 12);
    m.lastEventTime = readLE32 (block, 16);
    m.nBars = (int) (block[20] | (block[21] << 8));
    return m;
}

//==============================================================================
std::vector<juce::String> ContentBlocks::getDefaultModifiers (int mode)
{
    if (mode == 2)
        return { juce::String (chordsDefaultModifier) };
    return {};
}

std::vector<juce::String> ContentBlocks::getDefaultSeekers (int mode)
{
    switch (mode)
    {
        case 0: return sameTextRepeated ({ skA, skH, skJ, skE });
        case 1: return sameTextRepeated ({ skA, skB, skC, skD, skE, skF, skG, skH, skI });
        case 2: return sameTextRepeated ({ skK, skD, skC, skH, skE, skG, skF, skI });
        case 3: return sameTextRepeated ({ skA, skD, skB, skC, skH, skI, skG, skE, skF });
        default: return {};
    }
}

juce::String ContentBlocks::getDefaultEventCurveAssignments()
{
    return repeatedByteText (0x01, eventCurveAssignmentsRecordSize);
}

juce::String ContentBlocks::getDefaultGestureCurveAssignments()
{
    return repeatedByteText (0x01, gestureCurveAssignmentsRecordSize);
}
