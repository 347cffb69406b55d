#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// Byte layouts of the per-mode content that travels as blobs: the blocks the
// engine writes (records, patterns, loops), the request blocks of the reads
// and the decoding of what the device sends back. Pure functions, no engine.
class ContentBlocks
{
public:
    using Bytes = std::vector<juce::uint8>;
    using Pattern = std::pair<juce::String, juce::uint32>;

    static constexpr size_t modifierRecordSize = 177;
    static constexpr size_t seekerRecordSize = 28;
    static constexpr size_t bezierCurvesRecordSize = 256;
    static constexpr size_t gestureCurveAssignmentsRecordSize = 47;
    static constexpr size_t eventCurveAssignmentsRecordSize = 14;

    static constexpr juce::uint32 maxModifierReadSize = 20 * (juce::uint32) modifierRecordSize;
    static constexpr juce::uint32 maxSeekerReadSize = 24 * (juce::uint32) seekerRecordSize;
    static constexpr juce::uint32 maxLoopEventReadSize = 4096;
    static constexpr juce::uint32 maxRangeRequestLength = 500;

    // Header bytes in front of the data of each block the device sends.
    static constexpr size_t rangeReplyHeaderSize = 12;
    static constexpr size_t curveReplyHeaderSize = 3;

    static constexpr size_t maxPatterns = 12;
    static constexpr size_t maxPatternChunk = 499;
    static constexpr size_t maxLoopEventChunk = 500;
    static constexpr size_t loopMetadataBlockSize = 24;

    struct LoopMetadata
    {
        int writeIndex = 0;
        int recordStartTime = 0;
        int recordStopTime = 0;
        int lastEventTime = 0;
        int nBars = 0;

        bool operator== (const LoopMetadata& other) const noexcept;
    };

    // Drums 3, Bass 2, Chords 1, Lead 0; any other mode 0.
    static juce::uint8 getDevicePartNumber (int mode) noexcept;

    // Standard Base64; nullopt when the text is not valid Base64.
    static std::optional<Bytes> decodeBase64 (const juce::String& text);
    static juce::String encodeBase64 (const Bytes& bytes);

    //==========================================================================
    // Uploads

    // [CRC high][CRC low][part][N record bytes]: the first N bytes of the
    // decoded text, padded with 0 when it is shorter. nullopt for a text that
    // is not valid Base64.
    static std::optional<Bytes> buildRecordBlock (int mode, const juce::String& base64, size_t recordSize);

    // One record block per text, in order; nullopt (and a log line) when any
    // text is not valid Base64, so the device never gets half a list.
    static std::optional<std::vector<Bytes>> buildRecordBlocks (int mode, const std::vector<juce::String>& texts,
                                                                size_t recordSize);

    // Blocks of the first 12 patterns. nullopt (and a log line) when a pattern
    // is not valid Base64 or decodes to more than the 16-bit length fields hold.
    static std::optional<std::vector<Bytes>> buildPatternBlocks (int mode, const std::vector<Pattern>& patterns);

    static Bytes buildLoopMetadataBlock (int mode, const LoopMetadata& metadata);

    // Blocks of at most 500 event bytes each; none for empty data.
    static std::vector<Bytes> buildLoopEventBlocks (int mode, const Bytes& eventData);

    //==========================================================================
    // Reads

    // [0][0][part]
    static Bytes buildShortRequest (int mode);

    // [part][0][offset LE32][length LE32], cut into lengths of at most 500.
    static std::vector<Bytes> buildRangeRequests (int mode, juce::uint32 maxSize);

    // The blocks' data joined, each without its header; a block shorter than
    // its header gives nothing.
    static Bytes joinBlockData (const std::vector<Bytes>& blocks, size_t headerSize);

    // Base64 records cut from the joined range replies. An incomplete last
    // record is dropped with a log line: it never reaches the tree half-filled.
    static std::vector<juce::String> decodeRecords (const std::vector<Bytes>& blocks, size_t recordSize);

    // True once the records the device announced (byte 3 of the first block)
    // have all arrived. A first block without that byte announces none.
    static bool isRecordReadComplete (const std::vector<Bytes>& blocks, size_t recordSize);

    // nullopt when the block is too short to hold the five numbers.
    static std::optional<LoopMetadata> decodeLoopMetadata (const Bytes& block);

    //==========================================================================
    // Defaults for pieces whose read fails

    static std::vector<juce::String> getDefaultModifiers (int mode);
    static std::vector<juce::String> getDefaultSeekers (int mode);
    static juce::String getDefaultEventCurveAssignments();
    static juce::String getDefaultGestureCurveAssignments();

    ContentBlocks() = delete;
};
