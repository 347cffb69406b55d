#include "engine/Mivu.h"

#include "engine/ContentBlocks.h"
#include "foundation/DebugLog.h"

namespace
{
    const char* const logSource = "Mivu_ContentUpload";
    constexpr juce::uint8 transportStopForTransfer = 6;
    // Group-1 ids of the save steps after a modifier or seeker upload.
    constexpr juce::uint16 modifierSaveCmdId = 8;
    constexpr juce::uint16 seekerSaveCmdId = 9;

    BulkTransferOperation makeWrite (juce::uint16 blobType, juce::uint16 saveCmdId, BulkTransferOperation::Blocks blocks)
    {
        BulkTransferOperation op;
        op.blobType = blobType;
        op.saveCmdId = saveCmdId;
        op.blockIndex = 0;
        op.blockComplete = true;
        op.offset = 0;
        op.blocks = std::move (blocks);
        op.pull = false;
        op.silentTxFailure = false;
        return op;
    }
}

//==============================================================================
void Mivu::initContentCallbacks()
{
    using M = MivuMode;

    properties.onSendDrumsModifiers = [this] (std::vector<juce::String> list) { queueModifierData (M::drums, std::move (list)); };
    properties.onSendBassModifiers = [this] (std::vector<juce::String> list) { queueModifierData (M::bass, std::move (list)); };
    properties.onSendChordsModifiers = [this] (std::vector<juce::String> list) { queueModifierData (M::chords, std::move (list)); };
    properties.onSendLeadModifiers = [this] (std::vector<juce::String> list) { queueModifierData (M::lead, std::move (list)); };

    properties.onSendDrumsSeekers = [this] (std::vector<juce::String> list) { queueSeekerData (M::drums, std::move (list)); };
    properties.onSendBassSeekers = [this] (std::vector<juce::String> list) { queueSeekerData (M::bass, std::move (list)); };
    properties.onSendChordsSeekers = [this] (std::vector<juce::String> list) { queueSeekerData (M::chords, std::move (list)); };
    properties.onSendLeadSeekers = [this] (std::vector<juce::String> list) { queueSeekerData (M::lead, std::move (list)); };

    using Patterns = std::vector<std::pair<juce::String, juce::uint32>>;
    properties.onSendDrumsPatterns = [this] (Patterns list) { queuePatternData (M::drums, std::move (list)); };
    properties.onSendBassPatterns = [this] (Patterns list) { queuePatternData (M::bass, std::move (list)); };
    properties.onSendChordsPatterns = [this] (Patterns list) { queuePatternData (M::chords, std::move (list)); };
    properties.onSendLeadPatterns = [this] (Patterns list) { queuePatternData (M::lead, std::move (list)); };

    const auto sendLoops = [this] (M::ModeId mode)
    {
        queueLoopMetaData (mode);
        queueLoopData (mode);
    };
    properties.onSendDrumsLoops = [sendLoops] { sendLoops (M::drums); };
    properties.onSendBassLoops = [sendLoops] { sendLoops (M::bass); };
    properties.onSendChordsLoops = [sendLoops] { sendLoops (M::chords); };
    properties.onSendLeadLoops = [sendLoops] { sendLoops (M::lead); };

    properties.onBezierCurvesChange = [this] (M::ModeId mode, juce::String text)
    {
        queueRecordUpload (mode, TYPE_BEZIER, BulkTransferOperation::noSaveStep, { text },
                           ContentBlocks::bezierCurvesRecordSize, "queueBezierCurves");
    };
    properties.onGestureCurveAssignmentsChange = [this] (M::ModeId mode, juce::String text)
    {
        queueRecordUpload (mode, TYPE_GESTURE_CURVES, BulkTransferOperation::noSaveStep, { text },
                           ContentBlocks::gestureCurveAssignmentsRecordSize, "queueGestureCurveAssignments");
    };
    properties.onEventCurveAssignmentsChange = [this] (M::ModeId mode, juce::String text)
    {
        queueRecordUpload (mode, TYPE_EVENT_CURVES, BulkTransferOperation::noSaveStep, { text },
                           ContentBlocks::eventCurveAssignmentsRecordSize, "queueEventCurveAssignments");
    };

    properties.onReloadSynthPart = [this] { queueReloadSynthPart(); };

    const auto requestPreset = [this] (M::ModeId mode)
    {
        queueTransportCommand (transportStopForTransfer);
        queueRequestPresetPieces (mode);
    };
    properties.onRequestDrumsPresetData = [requestPreset] { requestPreset (M::drums); };
    properties.onRequestBassPresetData = [requestPreset] { requestPreset (M::bass); };
    properties.onRequestChordsPresetData = [requestPreset] { requestPreset (M::chords); };
    properties.onRequestLeadPresetData = [requestPreset] { requestPreset (M::lead); };

    properties.onRequestSongData = [this] { queueRequestSongData(); };
}

//==============================================================================
void Mivu::queueRecordUpload (MivuMode::ModeId mode, juce::uint16 blobType, juce::uint16 saveCmdId,
                              const std::vector<juce::String>& records, size_t recordSize, const char* name)
{
    if (records.empty())
        return;

    auto blocks = ContentBlocks::buildRecordBlocks (mode, records, recordSize);
    if (! blocks)
    {
        DebugLog (logSource, juce::String (name) + " (" + MivuMode::getModeName (mode) + ") not sent");
        return;
    }

    queueContentTransfer (makeWrite (blobType, saveCmdId, std::move (*blocks)), {}, name);
}

void Mivu::queueModifierData (MivuMode::ModeId mode, std::vector<juce::String> records)
{
    queueRecordUpload (mode, TYPE_MODIFIER, modifierSaveCmdId, records,
                       ContentBlocks::modifierRecordSize, "queueModifierData");
}

void Mivu::queueSeekerData (MivuMode::ModeId mode, std::vector<juce::String> records)
{
    queueRecordUpload (mode, TYPE_MR_SKR, seekerSaveCmdId, records,
                       ContentBlocks::seekerRecordSize, "queueSeekerData");
}

void Mivu::queuePatternData (MivuMode::ModeId mode, std::vector<std::pair<juce::String, juce::uint32>> patterns)
{
    if (patterns.empty())
        return;

    auto blocks = ContentBlocks::buildPatternBlocks (mode, patterns);
    if (! blocks)
    {
        DebugLog (logSource, "queuePatternData (" + MivuMode::getModeName (mode) + ") not sent");
        return;
    }

    queueContentTransfer (makeWrite (TYPE_PATTERNS, BulkTransferOperation::noSaveStep, std::move (*blocks)), {},
                          "queuePatternData");
}

void Mivu::queueLoopMetaData (MivuMode::ModeId mode)
{
    queueTransportCommand (transportStopForTransfer);

    // A mode without loop data reads as all zeros.
    juce::ValueTree loop;
    if (auto* member = properties.getLoopDataMember (mode))
        loop = member->getValueTree();

    const auto read = [&loop] (const juce::Identifier& id) { return (int) loop.getProperty (id, 0); };

    ContentBlocks::LoopMetadata m;
    m.writeIndex = read (MivuLoopData::WriteIndexPropertyId);
    m.recordStartTime = read (MivuLoopData::RecordStartTimePropertyId);
    m.recordStopTime = read (MivuLoopData::RecordStopTimePropertyId);
    m.lastEventTime = read (MivuLoopData::LastEventTimePropertyId);
    m.nBars = read (MivuLoopData::NBarsPropertyId);

    queueContentTransfer (makeWrite (TYPE_ML_META_XFER, BulkTransferOperation::noSaveStep,
                                     { ContentBlocks::buildLoopMetadataBlock (mode, m) }),
                          {}, "queueLoopMetaData");
}

void Mivu::queueLoopData (MivuMode::ModeId mode)
{
    queueTransportCommand (transportStopForTransfer);

    juce::String text;
    if (auto* member = properties.getLoopDataMember (mode))
        text = member->getValueTree().getProperty (MivuLoopData::EventDataPropertyId).toString();

    const auto decoded = ContentBlocks::decodeBase64 (text);
    if (! decoded || decoded->empty())
        return;

    queueContentTransfer (makeWrite (TYPE_ML_DATA_XFER, BulkTransferOperation::noSaveStep,
                                     ContentBlocks::buildLoopEventBlocks (mode, *decoded)),
                          {}, "queueLoopData");
}

//==============================================================================
void Mivu::queueReloadSynthPart()
{
    addToSendQueue ([this] (SendQueueAction a)
    {
        switch (a)
        {
            case SendQueueAction::send:
                sendCommandPayload (buildCommandPayload (TYPE_SET, GROUP_SYSTEM, MivuCommands::reloadSynthPart.getId(), { 1 }),
                                    true, true, static_cast<CommsSignatureVersion> (0));
                break;

            case SendQueueAction::done_error:
                reportCriticalCommsError ("queueReloadSynthPart -> SendQueueAction::done_error");
                break;

            case SendQueueAction::done_success:
                // A new cycle: whatever the last status wait left behind
                // (a limit that ran out stays armed) is cleared first.
                stopBulkTransferWatchdog();
                queueGetReloadSynthPartState (QueuePlacement::front);
                break;
        }
    }, MivuCommands::reloadSynthPart.name, QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
}

void Mivu::queueGetReloadSynthPartState (QueuePlacement placement)
{
    // The poll only shares the blob transfers' watchdog timer: its failures
    // leave bulkTransferQueue alone, so a waiting transfer is still sent.
    addToSendQueue ([this] (SendQueueAction a)
    {
        switch (a)
        {
            case SendQueueAction::send:
                // Started by the cycle's first request only, and before it
                // leaves: its reply may be read first, and would still see
                // the last cycle's expired limit.
                armBulkTransferWatchdog();
                sendCommandPayload (buildCommandPayload (TYPE_GET, GROUP_SYSTEM, MivuCommands::getReloadSynthPartState.getId(), {}),
                                    true, true, static_cast<CommsSignatureVersion> (0));
                break;

            // Stopped through the watchdog's own helper, which disarms it, so
            // the next reload or blob status poll starts a fresh time limit.
            case SendQueueAction::done_success:
                if (reloadSynthPartState.load() == 0)
                    stopBulkTransferWatchdog();
                else if (! bulkTransferWatchdogTimer.timedOut)
                    queueGetReloadSynthPartState (QueuePlacement::front);
                else
                    reportCriticalCommsError ("queueGetReloadSynthPartState -> bulkTransferWatchdogTimer.hasTimedOut ()");
                break;

            case SendQueueAction::done_error:
                stopBulkTransferWatchdog();
                reportCriticalCommsError ("queueGetReloadSynthPartState -> SendQueueAction::done_error");
                break;
        }
    }, MivuCommands::getReloadSynthPartState.name, placement, static_cast<CommsSignatureVersion> (0));
}

//==============================================================================
void Mivu::queueRequestSongData()
{
    queueTransportCommand (transportStopForTransfer);
    queueRequestSongName();
    queueRequestTempo();
    queueRequestRootNote();
    queueRequestScaleIndex();
    queueRequestPatchData();
    queueRequestPresetCrcs();
    queueGetCommand (MivuCommands::requestLooperCrcs, [this] { looperCrcsInFlight = false; });

    for (auto mode : { MivuMode::lead, MivuMode::bass, MivuMode::chords, MivuMode::drums })
        queueRequestPresetPieces (mode);
}
