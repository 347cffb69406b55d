#pragma once

#include "tests/support/DevicePeer.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace mivutest
{
    // A device that keeps the per-part content the engine uploads and serves
    // it back in the device's read formats. It speaks the group-1 blob
    // commands itself and checks every CRC, so a block built wrong is
    // refused (receive status RX_OP_FAILED) instead of stored.
    //
    // Kept per part number (Drums 3 ... Lead 0):
    //  - modifiers (type 1) and seekers (type 3): lists of records, replaced
    //    by the blocks of one upload when its save command (set 8 or 9) comes;
    //  - curve tables (types 7, 8, 9): the last record written;
    //  - loop metadata (type 6): the last 24-byte block;
    //  - loop event data (type 5): the bytes at their offsets, restarted by a
    //    chunk at offset 0;
    //  - patterns (type 10): every block written, in order.
    //
    // Reads answer a range request of modifiers, seekers or event data with
    // a 12-byte header (the record count in byte 3) and that range of the
    // data; a short request of a curve table with [0][0][part] and the table;
    // of the loop metadata with the stored block. Nothing stored: transmit
    // status TX_OP_FAILED.
    //
    // Reload of the synthesiser parts: set 1/11 is acknowledged, get 1/11
    // answers "busy" (1) as often as setReloadBusyReplies says, then 0.
    class DevicePeerContent
    {
    public:
        using Bytes = std::vector<juce::uint8>;

        // maxDataPerReply: the most data bytes one get 1/16 reply carries.
        explicit DevicePeerContent (int maxDataPerReply = 200);

        // Becomes the peer's script; payloads it does not know fall back on
        // the peer's own replies.
        void attach (DevicePeer& peer);
        std::optional<DevicePeer::Reply> answer (const Bytes& payload);

        // Content as if uploaded earlier.
        void setRecords (juce::uint16 blobType, int part, std::vector<Bytes> records);
        void setTable (juce::uint16 blobType, int part, Bytes table);
        void setLoopMetadata (int part, Bytes block);
        void setLoopEvents (int part, Bytes events);

        std::vector<Bytes> getRecords (juce::uint16 blobType, int part) const;
        std::optional<Bytes> getTable (juce::uint16 blobType, int part) const;
        std::optional<Bytes> getLoopMetadata (int part) const;
        Bytes getLoopEvents (int part) const;
        std::vector<Bytes> getPatternBlocks (int part) const;

        // The first chunk of every read of this type and part is answered
        // with an acknowledgement error.
        void failReadChunk (juce::uint16 blobType, int part);

        // -1: busy for ever.
        void setReloadBusyReplies (int replies);
        // The next requests of the reload state are refused (error 1).
        void refuseReloadStateRequests (int requests);

    private:
        std::optional<DevicePeer::Reply> answerLocked (const Bytes& payload);
        juce::uint8 storeBlock (juce::uint16 type, const Bytes& block);
        std::optional<Bytes> prepareRead (juce::uint16 type, const Bytes& request) const;

        mutable std::mutex mutex;
        int maxDataPerReply;

        using Key = std::pair<juce::uint16, int>;
        std::map<Key, std::vector<Bytes>> records, pendingRecords;
        std::map<Key, Bytes> tables;
        std::map<int, Bytes> loopMetadata, loopEvents;
        std::map<int, std::vector<Bytes>> patternBlocks;
        std::vector<Key> failingReads;

        juce::uint16 blockType = 0;
        Bytes block;
        juce::uint8 rxStatus = 0;
        juce::uint8 txStatus = 0;
        Bytes outgoing;
        size_t outgoingPosition = 0;
        bool outgoingEnded = true;
        int reloadBusy = 0;
        int reloadRefusals = 0;
    };
}
