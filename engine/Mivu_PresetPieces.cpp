#include "engine/Mivu.h"

#include "content/BezierCurvesEntry.h"
#include "engine/ContentBlocks.h"
#include "foundation/DebugLog.h"

namespace
{
    const char* const logSource = "Mivu_PresetPieces";

    BulkTransferOperation makeRead (juce::uint16 blobType, BulkTransferOperation::Blocks requests, bool silentTxFailure)
    {
        BulkTransferOperation op;
        op.blobType = blobType;
        op.saveCmdId = BulkTransferOperation::noSaveStep;
        op.blockIndex = 0;
        op.offset = 0;
        op.blocks = std::move (requests);
        op.pull = true;
        op.silentTxFailure = silentTxFailure;
        return op;
    }

    juce::String readName (const char* operation, MivuMode::ModeId mode)
    {
        return juce::String (operation) + " (" + MivuMode::getModeName (mode) + ")";
    }
}

//==============================================================================
void Mivu::queueContentTransfer (BulkTransferOperation operation, std::function<void()> onFailure, juce::String name)
{
    {
        const juce::ScopedLock sl (bulkTransferLock);
        bulkTransferQueue.push_back (std::move (operation));
    }

    initBulkTransfer (QueuePlacement::back, std::move (onFailure), std::move (name));
}

void Mivu::queueRequestPresetPieces (MivuMode::ModeId mode)
{
    properties.queueProgressMessage ("Downloading " + MivuMode::getModeName (mode), true);

    queueRequestPresetName (mode);

    queueRequestModifierData (mode);
    queueRequestSeekerData (mode);
    queueRequestLooperMetadata (mode);
    queueRequestLooperEventData (mode);
    queueRequestBezierCurves (mode);
    queueRequestEventCurveAssignments (mode);
    queueRequestGestureCurveAssignments (mode);
    queueRequestTuning (mode);
}

//==============================================================================
void Mivu::queueRequestModifierData (MivuMode::ModeId mode)
{
    const auto name = readName ("queueRequestModifierData", mode);
    auto op = makeRead (TYPE_MODIFIER, ContentBlocks::buildRangeRequests (mode, ContentBlocks::maxModifierReadSize), true);

    // Runs under bulkTransferLock, after each block's data has arrived.
    op.isComplete = [this]
    {
        return ContentBlocks::isRecordReadComplete (receivedBlobData, ContentBlocks::modifierRecordSize);
    };
    op.onDone = [this, mode] (BulkTransferOperation::Blocks blocks)
    {
        auto records = ContentBlocks::decodeRecords (blocks, ContentBlocks::modifierRecordSize);
        postToMessageThread ([this, mode, records] { properties.setModifiers (mode, records); });
    };

    queueContentTransfer (std::move (op), [this, mode, name]
    {
        reportCriticalCommsError ("Failed " + name + " - setting to defaults");
        postToMessageThread ([this, mode] { properties.setModifiers (mode, ContentBlocks::getDefaultModifiers (mode)); });
    }, name);
}

void Mivu::queueRequestSeekerData (MivuMode::ModeId mode)
{
    const auto name = readName ("queueRequestSeekerData", mode);
    auto op = makeRead (TYPE_MR_SKR, ContentBlocks::buildRangeRequests (mode, ContentBlocks::maxSeekerReadSize), true);

    op.isComplete = [this]
    {
        return ContentBlocks::isRecordReadComplete (receivedBlobData, ContentBlocks::seekerRecordSize);
    };
    op.onDone = [this, mode] (BulkTransferOperation::Blocks blocks)
    {
        auto records = ContentBlocks::decodeRecords (blocks, ContentBlocks::seekerRecordSize);
        postToMessageThread ([this, mode, records] { properties.setSeekers (mode, records); });
    };

    queueContentTransfer (std::move (op), [this, mode, name]
    {
        reportCriticalCommsError ("Failed " + name + " - setting to defaults");
        postToMessageThread ([this, mode] { properties.setSeekers (mode, ContentBlocks::getDefaultSeekers (mode)); });
    }, name);
}

void Mivu::queueRequestLooperMetadata (MivuMode::ModeId mode)
{
    const auto name = readName ("queueRequestLooperMetadata", mode);
    auto op = makeRead (TYPE_ML_META_XFER, { ContentBlocks::buildShortRequest (mode) }, false);

    const auto store = [this, mode] (ContentBlocks::LoopMetadata m)
    {
        postToMessageThread ([this, mode, m]
        {
            auto* loop = properties.getLoopDataMember (mode);
            if (loop == nullptr || ! loop->getValueTree().isValid())
                return;

            loop->setValue<int> (m.writeIndex, MivuLoopData::WriteIndexPropertyId, false);
            loop->setValue<int> (m.recordStartTime, MivuLoopData::RecordStartTimePropertyId, false);
            loop->setValue<int> (m.recordStopTime, MivuLoopData::RecordStopTimePropertyId, false);
            loop->setValue<int> (m.lastEventTime, MivuLoopData::LastEventTimePropertyId, false);
            loop->setValue<int> (m.nBars, MivuLoopData::NBarsPropertyId, false);
        });
    };

    op.onDone = [mode, store] (BulkTransferOperation::Blocks blocks)
    {
        const auto m = blocks.empty() ? std::nullopt : ContentBlocks::decodeLoopMetadata (blocks.front());
        if (! m)
        {
            // The loop keeps the numbers it had rather than taking half a record.
            DebugLog (logSource, "looper metadata of " + MivuMode::getModeName (mode) + " too short ("
                                     + juce::String (blocks.empty() ? 0 : (int) blocks.front().size())
                                     + " bytes) - ignored");
            return;
        }
        store (*m);
    };

    queueContentTransfer (std::move (op), [this, name, store]
    {
        reportCriticalCommsError ("Failed " + name + " - setting to defaults");
        store ({});
    }, name);
}

void Mivu::queueRequestLooperEventData (MivuMode::ModeId mode)
{
    const auto name = readName ("queueRequestLooperEventData", mode);
    auto op = makeRead (TYPE_ML_DATA_XFER,
                        ContentBlocks::buildRangeRequests (mode, ContentBlocks::maxLoopEventReadSize), false);

    const auto store = [this, mode] (juce::String text)
    {
        postToMessageThread ([this, mode, text]
        {
            auto* loop = properties.getLoopDataMember (mode);
            if (loop != nullptr && loop->getValueTree().isValid())
                loop->setEventData (text);
        });
    };

    op.onDone = [store] (BulkTransferOperation::Blocks blocks)
    {
        store (ContentBlocks::encodeBase64 (ContentBlocks::joinBlockData (blocks, ContentBlocks::rangeReplyHeaderSize)));
    };

    queueContentTransfer (std::move (op), [this, name, store]
    {
        reportCriticalCommsError ("Failed " + name + " - setting to defaults");
        store ({});
    }, name);
}

//==============================================================================
void Mivu::queueRequestCurves (MivuMode::ModeId mode, e_blob_rx_type_t type,
                               std::function<void (const juce::String&)> onData, std::function<void()> onFailure)
{
    const auto name = "queueRequest(" + getBlobTypeText (type) + ")Curves (" + MivuMode::getModeName (mode) + ")";
    auto op = makeRead (type, { ContentBlocks::buildShortRequest (mode) }, true);

    op.onDone = [onData, name] (BulkTransferOperation::Blocks blocks)
    {
        const auto data = ContentBlocks::joinBlockData (blocks, ContentBlocks::curveReplyHeaderSize);

        // Curve tables are never empty: a reply without data would wipe the
        // mode's curves, so they stay as they were.
        if (data.empty())
        {
            DebugLog (logSource, name + " - the reply holds no curve data, curves kept");
            return;
        }

        if (onData)
            onData (ContentBlocks::encodeBase64 (data));
    };

    queueContentTransfer (std::move (op), [this, name, onFailure]
    {
        reportCriticalCommsError ("Failed " + name + " - setting to defaults");
        if (onFailure)
            onFailure();
    }, name);
}

void Mivu::queueRequestBezierCurves (MivuMode::ModeId mode)
{
    queueRequestCurves (mode, TYPE_BEZIER,
        [this, mode] (const juce::String& text) { postToMessageThread ([this, mode, text] { properties.setBezierCurves (mode, text); }); },
        [this, mode] { postToMessageThread ([this, mode] { properties.setBezierCurves (mode, BezierCurvesEntry::getDefaultBeziderCurvesString()); }); });
}

void Mivu::queueRequestEventCurveAssignments (MivuMode::ModeId mode)
{
    queueRequestCurves (mode, TYPE_EVENT_CURVES,
        [this, mode] (const juce::String& text) { postToMessageThread ([this, mode, text] { properties.setEventCurveAssignments (mode, text); }); },
        [this, mode] { postToMessageThread ([this, mode] { properties.setEventCurveAssignments (mode, ContentBlocks::getDefaultEventCurveAssignments()); }); });
}

void Mivu::queueRequestGestureCurveAssignments (MivuMode::ModeId mode)
{
    queueRequestCurves (mode, TYPE_GESTURE_CURVES,
        [this, mode] (const juce::String& text) { postToMessageThread ([this, mode, text] { properties.setGestureCurveAssignments (mode, text); }); },
        [this, mode] { postToMessageThread ([this, mode] { properties.setGestureCurveAssignments (mode, ContentBlocks::getDefaultGestureCurveAssignments()); }); });
}

//==============================================================================
void Mivu::queueRequestTempo()
{
    queueGetCommand (MivuCommands::requestTempo, [this]
    {
        reportCriticalCommsError ("queueRequestTempo failure");
        postToMessageThread ([this] { properties.setValue<float> (120.0f, MivuProperties::TempoPropertyId, false); });
    });
}

void Mivu::queueRequestPresetCrcs()
{
    queueGetCommand (MivuCommands::requestPresetCrcs, [this]
    {
        postToMessageThread ([this] { properties.setPresetCrcs ({ 0, 0, 0, 0 }); });
    });
}
