#include "engine/Mivu.h"

#include "foundation/DebugLog.h"

#include <optional>

// Blob transfers: a fixed sequence of group-1 commands per transfer, each step
// queued at the front of the send queue by the one before it, so a transfer
// runs to its end before anything queued behind its first chunk.
//
// Lock order: activeSendEventLock (held by the reply handling that runs the
// done steps) before bulkTransferLock before sendQueueLock. Send steps run on
// the send thread without locks; they release bulkTransferLock before they
// write, because the not-connected step of a write takes activeSendEventLock.

namespace
{
    const char* const logSource = "Mivu_BulkTransfer";

    constexpr juce::uint16 chunkId = 4;
    constexpr juce::uint16 processWriteId = 5;
    constexpr juce::uint16 rxStatusId = 10;
    constexpr juce::uint16 txDataId = 16;
    constexpr juce::uint16 processReadId = 17;
    constexpr juce::uint16 txStatusId = 18;

    constexpr juce::uint8 RX_OP_FAILED = 1, RX_BLOCK_RECEIVED = 2;
    constexpr juce::uint8 TX_OP_FAILED = 1, TX_DATA_READY = 2;
    constexpr juce::uint8 FLASH_SAVING = 0, FLASH_SAVE_FAIL = 1, FLASH_SAVED = 2;

    constexpr int statusTimeLimitMs = 1000;

    // The payload of a chunk counts its group byte, two id bytes and the
    // chunk header (offset, and the blob type in a block's first chunk).
    constexpr int chunkOverheadFirst = 3 + 4;
    constexpr int chunkOverheadFurther = 3 + 2;

    const auto version0 = static_cast<CommsSignatureVersion> (0);

    juce::String illegalByteCount (size_t count)
    {
        return "ERROR - sendNextBulkTransferBlock has illegal number of bytes: " + juce::String ((juce::uint64) count);
    }
}

//==============================================================================
void Mivu::initBulkTransfer (QueuePlacement placement, std::function<void()> onFailure, juce::String name)
{
    queueBulkTransfer (placement, std::move (onFailure), "initBulkTransfer - " + name);
}

void Mivu::queueBulkTransfer (QueuePlacement placement, std::function<void()> onFailure, juce::String caller)
{
    juce::String description;
    {
        const juce::ScopedLock sl (bulkTransferLock);
        if (bulkTransferQueue.empty())
        {
            description = "<WARNING - unknown bulk transfer type - called from " + caller + ">";
        }
        else
        {
            const auto& op = bulkTransferQueue.back();
            description = juce::String (op.pull ? "Pulling" : "Pushing") + " " + getBlobTypeText (op.blobType) + " "
                          + (op.pull ? "from" : "to") + " Mivu (called from " + caller;
        }
    }

    addToSendQueue ([this, onFailure = std::move (onFailure)] (SendQueueAction a)
    {
        switch (a)
        {
            case SendQueueAction::send:
                sendBulkTransferChunk (onFailure);
                break;

            case SendQueueAction::done_success:
            {
                bool known = false, blockComplete = false;
                {
                    const juce::ScopedLock sl (bulkTransferLock);
                    if (! bulkTransferQueue.empty())
                    {
                        known = true;
                        blockComplete = bulkTransferQueue.front().blockComplete;
                    }
                }

                if (! known)
                    break;

                if (blockComplete)
                    queueProcessBulkTransfer();
                else
                    queueBulkTransfer (QueuePlacement::front, nullptr, "bulk xfer SendQueueAction::done_success handler");
                break;
            }

            case SendQueueAction::done_error:
                if (onFailure)
                    onFailure();
                failBulkTransfer ("queueBulkTransfer - done_error - command reported an error");
                break;
        }
    }, "queueBulkTransfer (" + description + ")", placement, version0);
}

void Mivu::sendBulkTransferChunk (const std::function<void()>& onFailure)
{
    std::vector<juce::uint8> chunk;
    juce::String failure;
    bool noTransfer = false;
    {
        const juce::ScopedLock sl (bulkTransferLock);

        if (bulkTransferQueue.empty())
        {
            noTransfer = true;
        }
        else
        {
            auto& op = bulkTransferQueue.front();

            if (op.blockIndex >= op.blocks.size())
            {
                failure = illegalByteCount (0);
            }
            else
            {
                const auto& block = op.blocks[op.blockIndex];
                const bool first = op.offset == 0;
                const int room = (int) maxPayload.load() - (first ? chunkOverheadFirst : chunkOverheadFurther);
                const auto remaining = block.size() > op.offset ? block.size() - op.offset : (size_t) 0;
                const auto count = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) remaining, (juce::int64) room);

                // Offsets are 16 bits on the wire; a longer block cannot be addressed.
                if (block.size() > 0xFFFF)
                    failure = illegalByteCount (block.size());
                // No bytes would never finish the block: an empty block, or no
                // room in the payload (before the device has told its limit).
                else if (count == 0)
                    failure = illegalByteCount (0);
                else
                {
                    chunk.reserve (4 + count);
                    chunk.push_back ((juce::uint8) (op.offset >> 8));
                    chunk.push_back ((juce::uint8) (op.offset & 0xFF));
                    if (first)
                    {
                        chunk.push_back ((juce::uint8) (op.blobType >> 8));
                        chunk.push_back ((juce::uint8) (op.blobType & 0xFF));
                    }
                    chunk.insert (chunk.end(), block.begin() + op.offset, block.begin() + (std::ptrdiff_t) (op.offset + count));

                    op.offset = (juce::uint16) (op.offset + count);
                    op.blockComplete = op.offset >= block.size();
                }
            }
        }
    }

    if (noTransfer)
    {
        // Its transfer was removed by a failure meanwhile: nothing will answer.
        resetActiveSendEvent();
        return;
    }

    if (failure.isNotEmpty())
    {
        resetActiveSendEvent();
        if (onFailure)
            onFailure();
        failBulkTransfer (failure);
        return;
    }

    sendCommandPayload (buildCommandPayload (TYPE_SET, GROUP_SYSTEM, chunkId, chunk), true, true, version0);
}

//==============================================================================
void Mivu::queueBulkTransferStep (const char* name, std::function<void (SendQueueAction)> action)
{
    addToSendQueue (std::move (action), name, QueuePlacement::front, version0);
}

void Mivu::queueProcessBulkTransfer()
{
    queueBulkTransferStep ("queueProcessBulkTransfer", [this] (SendQueueAction a)
    {
        switch (a)
        {
            case SendQueueAction::send:
            {
                std::optional<bool> pull;
                {
                    const juce::ScopedLock sl (bulkTransferLock);
                    if (! bulkTransferQueue.empty())
                        pull = bulkTransferQueue.front().pull;
                }

                if (! pull.has_value())
                {
                    resetActiveSendEvent();
                    return;
                }

                sendCommandPayload (buildCommandPayload (TYPE_SET, GROUP_SYSTEM, *pull ? processReadId : processWriteId, {}),
                                    true, true, version0);
                break;
            }

            case SendQueueAction::done_success:
            {
                std::optional<bool> pull;
                {
                    const juce::ScopedLock sl (bulkTransferLock);
                    if (! bulkTransferQueue.empty())
                        pull = bulkTransferQueue.front().pull;
                }

                if (pull.has_value())
                {
                    // A new status wait begins: whatever the last wait left
                    // behind (one that timed out stays armed) is cleared.
                    stopBulkTransferWatchdog();
                    if (*pull)
                        queueGetTxStatus();
                    else
                        queueGetRxStatus();
                }
                break;
            }

            case SendQueueAction::done_error:
                failBulkTransfer ("queueProcessBulkTransfer -> SendQueueAction::done_error");
                break;
        }
    });
}

void Mivu::queueBulkStatusWait (std::shared_ptr<const BulkStatusWait> wait)
{
    queueBulkTransferStep (wait->step, [this, wait] (SendQueueAction a)
    {
        const juce::String step (wait->step);

        switch (a)
        {
            case SendQueueAction::send:
            {
                const auto queryId = wait->prepareQuery();
                if (! queryId.has_value())
                {
                    resetActiveSendEvent();
                    return;
                }

                armBulkTransferWatchdog();
                sendCommandPayload (buildCommandPayload (TYPE_GET, GROUP_SYSTEM, *queryId, {}), true, true, version0);
                break;
            }

            case SendQueueAction::done_success:
                if (! wait->stillWorking())
                {
                    stopBulkTransferWatchdog();
                    wait->onAnswer();
                }
                else if (! bulkTransferWatchdogTimer.timedOut)
                {
                    queueBulkStatusWait (wait);
                }
                else
                {
                    failBulkTransfer (step + " -> bulkTransferWatchdogTimer.hasTimedOut ()");
                }
                break;

            case SendQueueAction::done_error:
                stopBulkTransferWatchdog();
                failBulkTransfer (step + " -> SendQueueAction::done_error");
                break;
        }
    });
}

std::optional<juce::uint16> Mivu::frontSaveCommandId()
{
    const juce::ScopedLock sl (bulkTransferLock);
    if (bulkTransferQueue.empty())
        return std::nullopt;
    return bulkTransferQueue.front().saveCmdId;
}

void Mivu::queueGetRxStatus()
{
    queueBulkStatusWait (std::make_shared<const BulkStatusWait> (BulkStatusWait {
        "queueGetRxStatus",
        [this]() -> std::optional<juce::uint16>
        {
            // A reply without its status byte leaves the value alone: it
            // must read as still working, never as the last wait's answer.
            bulkRxStatus = 0;
            return rxStatusId;
        },
        [this]
        {
            const auto status = bulkRxStatus.load();
            return status != RX_OP_FAILED && status != RX_BLOCK_RECEIVED;
        },
        [this]
        {
            if (bulkRxStatus.load() == RX_OP_FAILED)
            {
                failBulkTransfer ("queueGetRxStatus -> rxStatus == RX_OP_FAILED");
                return;
            }

            bool nextBlock = false, save = false;
            {
                const juce::ScopedLock sl (bulkTransferLock);
                if (bulkTransferQueue.empty())
                    return;

                auto& op = bulkTransferQueue.front();
                if ((size_t) op.blockIndex + 1 < op.blocks.size())
                {
                    ++op.blockIndex;
                    op.offset = 0;
                    op.blockComplete = false;
                    nextBlock = true;
                }
                else if (op.saveCmdId == BulkTransferOperation::noSaveStep)
                {
                    removeFrontBulkTransfer();
                }
                else
                {
                    save = true;
                }
            }

            if (nextBlock)
                initBulkTransfer (QueuePlacement::front, nullptr, "queueGetRxStatus");
            else if (save)
                queueBulkProcessSaveCommand();
        } }));
}

void Mivu::queueBulkProcessSaveCommand()
{
    queueBulkTransferStep ("queueBulkProcessSaveCommand", [this] (SendQueueAction a)
    {
        switch (a)
        {
            case SendQueueAction::send:
            {
                const auto saveId = frontSaveCommandId();
                if (! saveId.has_value())
                {
                    resetActiveSendEvent();
                    return;
                }

                sendCommandPayload (buildCommandPayload (TYPE_SET, GROUP_SYSTEM, *saveId, { 0 }), true, true, version0);
                break;
            }

            case SendQueueAction::done_success:
                stopBulkTransferWatchdog();
                queueGetSaveTypeFlag();
                break;

            case SendQueueAction::done_error:
                failBulkTransfer ("queueBulkProcessSaveCommand -> SendQueueAction::done_error");
                break;
        }
    });
}

void Mivu::queueGetSaveTypeFlag()
{
    queueBulkStatusWait (std::make_shared<const BulkStatusWait> (BulkStatusWait {
        "queueGetSaveTypeFlag",
        [this]
        {
            const auto saveId = frontSaveCommandId();
            if (saveId.has_value())
                saveTypeFlag = FLASH_SAVING;
            return saveId;
        },
        [this] { return saveTypeFlag.load() == FLASH_SAVING; },
        [this]
        {
            const auto flag = saveTypeFlag.load();

            if (flag == FLASH_SAVED)
            {
                const juce::ScopedLock sl (bulkTransferLock);
                removeFrontBulkTransfer();
            }
            else
            {
                failBulkTransfer (flag == FLASH_SAVE_FAIL
                                      ? juce::String ("queueGetSaveTypeFlag -> saveTypeFlag == FLASH_SAVE_FAIL")
                                      : "queueGetSaveTypeFlag -> unknown saveTypeFlag result" + juce::String ((int) flag));
            }
        } }));
}

void Mivu::queueGetTxStatus()
{
    queueBulkStatusWait (std::make_shared<const BulkStatusWait> (BulkStatusWait {
        "queueGetTxStatus",
        [this]() -> std::optional<juce::uint16>
        {
            bulkTxStatus = 0;
            return txStatusId;
        },
        [this]
        {
            const auto status = bulkTxStatus.load();
            return status != TX_OP_FAILED && status != TX_DATA_READY;
        },
        [this]
        {
            if (bulkTxStatus.load() == TX_DATA_READY)
            {
                bulkTxDataEnded = false;
                {
                    const juce::ScopedLock sl (bulkTransferLock);
                    receivedBlobData.emplace_back();
                }
                queueGetTxBulkTransferData();
                return;
            }

            bool silent = false;
            {
                const juce::ScopedLock sl (bulkTransferLock);
                silent = ! bulkTransferQueue.empty() && bulkTransferQueue.front().silentTxFailure;
                if (silent)
                    removeFrontBulkTransfer();
            }

            if (! silent)
                failBulkTransfer ("queueGetTxStatus -> txStatus == TX_OP_FAILED");
        } }));
}

void Mivu::queueGetTxBulkTransferData()
{
    queueBulkTransferStep ("queueGetTxBulkTransferData", [this] (SendQueueAction a)
    {
        switch (a)
        {
            case SendQueueAction::send:
                sendCommandPayload (buildCommandPayload (TYPE_GET, GROUP_SYSTEM, txDataId, {}), true, true, version0);
                break;

            case SendQueueAction::done_success:
            {
                if (! bulkTxDataEnded)
                {
                    size_t pulled = 0;
                    {
                        const juce::ScopedLock sl (bulkTransferLock);
                        if (bulkTransferQueue.empty())
                            break;
                        if (! receivedBlobData.empty())
                            pulled = receivedBlobData.back().size();
                    }

                    if (pulled > maxPulledBytesPerBlock)
                        failBulkTransfer ("queueGetTxBulkTransferData -> more than "
                                          + juce::String ((juce::uint64) maxPulledBytesPerBlock)
                                          + " bytes received for one block");
                    else
                        queueGetTxBulkTransferData();
                    break;
                }

                bool nextBlock = false;
                {
                    const juce::ScopedLock sl (bulkTransferLock);
                    if (bulkTransferQueue.empty())
                        break;

                    auto& op = bulkTransferQueue.front();
                    const bool completeEarly = op.isComplete && op.isComplete();

                    if (completeEarly || (size_t) op.blockIndex + 1 >= op.blocks.size())
                    {
                        // Moved out first: onDone may queue further transfers.
                        auto onDone = std::move (op.onDone);
                        auto data = std::move (receivedBlobData);
                        removeFrontBulkTransfer();
                        if (onDone)
                            onDone (std::move (data));
                    }
                    else
                    {
                        ++op.blockIndex;
                        op.offset = 0;
                        op.blockComplete = false;
                        nextBlock = true;
                    }
                }

                if (nextBlock)
                    initBulkTransfer (QueuePlacement::front, nullptr, "queueGetTxBulkTransferData");
                break;
            }

            case SendQueueAction::done_error:
                failBulkTransfer ("queueGetTxBulkTransferData -> SendQueueAction::done_error");
                break;
        }
    });
}

//==============================================================================
void Mivu::handleBulkTransferDataReply (const juce::uint8* data, int length)
{
    if (length <= 0)
    {
        bulkTxDataEnded = true;
        return;
    }

    const juce::ScopedLock sl (bulkTransferLock);

    // No read asked for data: nowhere to put it.
    if (receivedBlobData.empty())
    {
        DebugLog (logSource, "blob data reply of " + juce::String (length) + " bytes with no read in progress ignored");
        return;
    }

    auto& block = receivedBlobData.back();
    block.insert (block.end(), data, data + length);
}

void Mivu::abandonBulkTransfers()
{
    size_t dropped = 0;
    {
        const juce::ScopedLock sl (bulkTransferLock);
        dropped = bulkTransferQueue.size();
        bulkTransferQueue.clear();
        receivedBlobData.clear();
    }
    stopBulkTransferWatchdog();

    // A transfer left in the queue would take the first chunk step of the
    // next one after a reconnection and resume mid-block.
    if (dropped > 0)
        DebugLog (logSource, "connection lost: " + juce::String ((juce::uint64) dropped) + " blob transfer(s) dropped");
}

void Mivu::removeFrontBulkTransfer()
{
    const juce::ScopedLock sl (bulkTransferLock);
    if (! bulkTransferQueue.empty())
        bulkTransferQueue.pop_front();
    receivedBlobData.clear();
}

void Mivu::failBulkTransfer (const juce::String& message)
{
    removeFrontBulkTransfer();
    reportCriticalCommsError (message);
}

void Mivu::armBulkTransferWatchdog()
{
    if (! bulkTransferWatchdogArmed)
    {
        bulkTransferWatchdogTimer.timedOut = false;
        bulkTransferWatchdogArmed = true;
        bulkTransferWatchdogTimer.startLimit (statusTimeLimitMs);
    }
}

void Mivu::stopBulkTransferWatchdog()
{
    bulkTransferWatchdogArmed = false;
    bulkTransferWatchdogTimer.stopTimer();
}

//==============================================================================
void Mivu::queueRequestPatchData()
{
    BulkTransferOperation op;
    op.blobType = TYPE_SYNTH_PATCH;
    op.saveCmdId = BulkTransferOperation::noSaveStep;
    op.pull = true;

    // One short request per audio-engine part, in the parts' order.
    for (int part = 0; part < numAudioEngineParts; ++part)
        op.blocks.push_back ({ 0, 0, (juce::uint8) part });

    op.onDone = [this] (BulkTransferOperation::Blocks blocks)
    {
        postToMessageThread ([this, blocks = std::move (blocks)] { writePatchData (blocks); });
    };

    {
        const juce::ScopedLock sl (bulkTransferLock);
        bulkTransferQueue.push_back (std::move (op));
    }

    initBulkTransfer (QueuePlacement::back, nullptr, "queueRequestPatchData");
}

namespace
{
    // Writes values from data, starting at position, into the wrapper's
    // parameters in table order. Writing through the engine's own wrapper with
    // notifySelf off leaves out its callbacks, so nothing is sent back.
    template <typename Patch>
    void writeParameters (Patch& patch, const std::vector<juce::uint8>& data, size_t& position)
    {
        const auto& ids = Patch::getParameterIds();
        for (size_t i = 0; i < Patch::numParameters && position < data.size(); ++i, ++position)
            patch.template setValue<int> ((int) data[position], ids[i], false);
    }
}

void Mivu::writePatchData (const BulkTransferOperation::Blocks& blocks)
{
    static const char* const partNames[] = { "kit", "Bass", "Chords", "Lead", "mixer" };

    for (size_t part = 0; part < (size_t) numAudioEngineParts; ++part)
    {
        if (part >= blocks.size())
        {
            DebugLog (logSource, juce::String ("patch read-back: no block for the ") + partNames[part] + " patch, kept as it was");
            continue;
        }

        const auto& data = blocks[part];
        size_t position = 0;
        size_t expected = 0;

        switch (part)
        {
            case partKit:
            {
                auto& kit = properties.kitPatch;
                for (auto& drum : kit.drumPatches)
                    writeParameters (drum, data, position);
                for (auto& cymbal : kit.cymbalPatches)
                    writeParameters (cymbal, data, position);
                writeParameters (kit.shakerPatch, data, position);
                expected = MivuKitPatch::numDrums * MivuDrumPatch::numParameters
                         + MivuKitPatch::numCymbals * MivuCymbalPatch::numParameters + MivuShakerPatch::numParameters;
                break;
            }

            case partBass:   writeParameters (properties.synthPatch1, data, position); expected = MivuSynthPatch::numParameters; break;
            case partChords: writeParameters (properties.synthPatch2, data, position); expected = MivuSynthPatch::numParameters; break;
            case partLead:   writeParameters (properties.synthPatch3, data, position); expected = MivuSynthPatch::numParameters; break;
            case partMixer:  writeParameters (properties.mixerPatch, data, position); expected = MivuMixerPatch::numParameters; break;
            default: break;
        }

        if (data.size() != expected)
            DebugLog (logSource, juce::String ("patch read-back: the ") + partNames[part] + " block holds "
                                     + juce::String ((juce::uint64) data.size()) + " bytes, the patch "
                                     + juce::String ((juce::uint64) expected) + " parameters; "
                                     + (data.size() < expected ? "the rest kept as they were" : "the extra bytes ignored"));
    }
}
