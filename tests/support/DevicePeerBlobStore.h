#pragma once

#include "tests/support/DevicePeer.h"
#include "tests/support/DevicePeerDeviceState.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace mivutest
{
    // The device's side of blob transfers (group 1), with a store of blobs
    // keyed by (blob type, part), so that what the engine writes can be read
    // back. attach() makes it the script of a DevicePeer; answer() serves a
    // fake link the same way.
    //
    // Writes: chunks (set 4) build a block; set 5 completes it and appends it
    // to the blob of its (type, part), the part being byte 2 of the block (the
    // record blocks' layout; setPartOfBlock changes it). A block of another
    // key, a save (set 8 or 9) or a read ends the blob being written, so the
    // next write of that key replaces it.
    //
    // Reads: the request block (chunks, then set 17) selects the data: a
    // 3-byte request [0][0][part] the whole blob, a 10-byte request
    // [part][0][offset LE32][length LE32] that range of it. get 18 answers
    // data ready, or TX_OP_FAILED when there is no such blob; get 16 answers
    // the data in pieces as large as the payload allows, then one empty reply.
    //
    // Faults: busy polls (status 0) before each real status, a fixed answer
    // for any step (a status value, or an acknowledgement error for the set
    // steps and get 16), a status that never leaves 0, and endless data.
    class DevicePeerBlobStore
    {
    public:
        using Bytes = std::vector<juce::uint8>;

        enum class Step { chunk, process, rxStatus, save, saveStatus, txStatus, txData };

        explicit DevicePeerBlobStore (int maxPayload = 256);

        // Answers blob commands as the peer's script; other payloads fall
        // back on the peer's own replies.
        void attach (DevicePeer& peer);

        // A whole device: blob commands answered here, everything else as
        // the device state answers it. The script, for callers that wrap it
        // (faults), and attaching both to a peer.
        DevicePeer::Script scriptInFrontOf (DevicePeerDeviceState& deviceState);
        void attachInFrontOf (DevicePeer& peer, DevicePeerDeviceState& deviceState);

        // The reply to one received payload; nothing for payloads that are
        // not blob commands.
        std::optional<DevicePeer::Reply> answer (const Bytes& payload);

        // The payload limit of the device: sizes the data replies.
        void setMaxPayload (int maxPayload);

        void setBlob (juce::uint16 blobType, int part, Bytes data);
        std::optional<Bytes> getBlob (juce::uint16 blobType, int part) const;

        // Every completed written block, in order, with its blob type.
        std::vector<std::pair<juce::uint16, Bytes>> getWrittenBlocks() const;

        // Status polls answer 0 this many times before each real status.
        void setBusyPolls (int polls);

        // From now on the step answers value: the status byte of rxStatus,
        // saveStatus and txStatus (0 stalls the wait for ever), or the error
        // code of an acknowledgement for the other steps.
        void failStep (Step step, int value);
        void clearFailures();

        // get 16 never sends the empty reply.
        void setEndlessData (bool endless);

        using PartOfBlock = std::function<int (juce::uint16 blobType, const Bytes& block)>;
        void setPartOfBlock (PartOfBlock function);

    private:
        std::optional<DevicePeer::Reply> answerLocked (const Bytes& payload);
        DevicePeer::Reply status (Step step, juce::uint16 id, juce::uint8 ready);

        mutable std::mutex mutex;
        int maxPayload;
        std::map<std::pair<juce::uint16, int>, Bytes> blobs;
        std::vector<std::pair<juce::uint16, Bytes>> writtenBlocks;
        std::map<Step, int> failures;
        PartOfBlock partOfBlock;

        juce::uint16 blockType = 0;
        Bytes block;
        std::optional<std::pair<juce::uint16, int>> writing;

        Bytes outgoing;
        size_t outgoingPosition = 0;
        bool readFailed = false;
        bool endlessData = false;

        int busyPolls = 0;
        int busyLeft = 0;
    };
}
