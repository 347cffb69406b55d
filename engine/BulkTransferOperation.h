#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Blob types of the device's bulk transfer, as the first chunk of every block
// carries them.
enum e_blob_rx_type_t : juce::uint16
{
    TYPE_NONE = 0,
    TYPE_MODIFIER = 1,
    TYPE_USER_PARAMS = 2,
    TYPE_MR_SKR = 3,
    TYPE_MR_CTRLR = 4,
    TYPE_ML_DATA_XFER = 5,
    TYPE_ML_META_XFER = 6,
    TYPE_BEZIER = 7,
    TYPE_GESTURE_CURVES = 8,
    TYPE_EVENT_CURVES = 9,
    TYPE_PATTERNS = 10,
    TYPE_SYNTH_PATCH = 11
};

// The name of a blob type; "<unknown type>" above the last one.
inline juce::String getBlobTypeText (juce::uint16 type)
{
    static const char* const names[] = {
        "TYPE_NONE", "TYPE_MODIFIER", "TYPE_USER_PARAMS", "TYPE_MR_SKR", "TYPE_MR_CTRLR",
        "TYPE_ML_DATA_XFER", "TYPE_ML_META_XFER", "TYPE_BEZIER", "TYPE_GESTURE_CURVES",
        "TYPE_EVENT_CURVES", "TYPE_PATTERNS", "TYPE_SYNTH_PATCH"
    };

    return type < std::size (names) ? juce::String (names[type]) : juce::String ("<unknown type>");
}

// One queued blob transfer: blocks written to the device, or request blocks
// that select what the device sends back (pull).
struct BulkTransferOperation
{
    using Block = std::vector<juce::uint8>;
    using Blocks = std::vector<Block>;

    static constexpr juce::uint16 noSaveStep = 0xFFFF;

    juce::uint16 blobType = TYPE_NONE;
    // Group-1 id of the save command after the last block, or noSaveStep.
    juce::uint16 saveCmdId = noSaveStep;
    juce::uint16 blockIndex = 0;
    bool blockComplete = false;
    // Bytes of the current block already sent.
    juce::uint16 offset = 0;
    Blocks blocks;
    bool pull = false;
    // Reads: a transmit failure ends the read without a report.
    bool silentTxFailure = false;
    // Reads: gets the data of every answered block when the read completes.
    std::function<void (Blocks)> onDone;
    // Reads: asked after each block's data; true ends the read early.
    std::function<bool()> isComplete;
};
