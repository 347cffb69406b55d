#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "engine/BulkTransferOperation.h"
#include "engine/MivuCommands.h"
#include "engine/PollEntry.h"
#include "firmware/DfuListingCache.h"
#include "foundation/LambdaHiResTimer.h"
#include "foundation/LambdaThread.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/SingaledThread.h"
#include "foundation/WatchdogTimer.h"
#include "link/DeviceBase.h"
#include "link/QuorComm.h"

#include <array>
#include <atomic>

class QuorCommMidi;
class QuorCommSerial;
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The device protocol engine: the one object that talks to the device. It
// mirrors the device in the "Mivu" tree, turns changes of that tree into
// queued commands and sends them one at a time through the active link.
//
// Lock order: a thread that needs both takes activeSendEventLock before
// sendQueueLock. Results for the trees are posted to the message thread.
class Mivu : public DeviceBase
{
public:
    //==========================================================================
    // Queue and protocol types

    enum class SendQueueAction : int { send = 0, done_error = 1, done_success = 2 };
    enum class QueuePlacement : int { front = 0, back = 1 };
    enum IsManuallyQueued : int { notManuallyQueued = 0, manuallyQueued = 1 };

    enum class DeviceDetectionState : int
    {
        invalid = 0,
        getList = 1,
        tryCurrentPort = 2,
        waitingForOpenToComplete = 3,
        tryNextPort = 4,
        startDfuCheck = 5,
        checkDfuMode = 6,
        deviceInDfuMode = 7,
        startingCommsSwitch = 8,
        waitingForCommsSwitchClose = 9,
        openingNewComms = 10,
        waitingForSystemInfo = 11,
        connected = 12,
        idle = 13
    };

    static juce::String getDeviceDetectionStateName (DeviceDetectionState state);

    struct SendEvent
    {
        std::function<void (SendQueueAction)> action;
        juce::Uuid id;
        juce::String name;
        bool sentWhileDisconnected = false;
        // 0 for ordinary commands: the engine's commsSignatureVersion is used.
        CommsSignatureVersion signatureVersion = static_cast<CommsSignatureVersion> (0);

        // New id, no action, no name, version 0; sentWhileDisconnected is kept.
        void reset();
    };

    // Command type and group bytes of the device protocol.
    enum CommandType : juce::uint8 { TYPE_ACK = 1, TYPE_GET = 2, TYPE_SET = 3 };
    enum CommandGroup : juce::uint8 { GROUP_SYSTEM = 1, GROUP_AUDIO_ENGINE = 2, GROUP_CONFIG = 3, GROUP_LOOPER = 7 };

    // Audio-engine parts, in the order of the "updateCommand" values.
    enum AudioEnginePart : int { partKit = 0, partBass = 1, partChords = 2, partLead = 3, partMixer = 4, numAudioEngineParts = 5 };

    //==========================================================================
    // Lifecycle

    // Builds the engine with the serial and the MIDI link of the application.
    Mivu();
    // Builds the engine over the given links (tests hand in their own).
    Mivu (std::unique_ptr<QuorComm> serialLink, std::unique_ptr<QuorComm> midiLink);
    ~Mivu();

    // Creates or finds the device trees under runtimeRoot, wires the trees and
    // links to the engine and starts its timers and threads. Called once.
    void init (juce::ValueTree settingsRoot, juce::ValueTree runtimeRoot);

    //==========================================================================
    // Links

    // The application's link classes; nullptr when other links were handed in.
    QuorCommSerial* getSerialLink() const noexcept;
    QuorCommMidi* getMidiLink() const noexcept;

    //==========================================================================
    // Send queue and command framing

    // Any thread. Own send events are queued in every connection state.
    void addToSendQueue (std::function<void (SendQueueAction)> action, juce::String name,
                         QueuePlacement placement, CommsSignatureVersion version);

    // Queues an ordinary command at the back, only while connected; otherwise
    // the command is dropped and failure does not run.
    void queueCommand (const char* name, juce::uint8 type, juce::uint8 group, juce::uint16 id,
                       std::vector<juce::uint8> data, std::function<void()> failure,
                       IsManuallyQueued manual);

    void queueGetCommand (const char* name, juce::uint8 group, juce::uint16 id, std::function<void()> failure);

    // The same for a command of the command list; mode picks a per-mode id.
    void queueCommand (const MivuCommand& command, std::vector<juce::uint8> data, std::function<void()> failure,
                       IsManuallyQueued manual = manuallyQueued, int mode = MivuMode::noMode);
    void queueGetCommand (const MivuCommand& command, std::function<void()> failure, int mode = MivuMode::noMode);

    // Clears the slot of the command in flight without running its action.
    void resetActiveSendEvent();

    // Writes one command frame through the active link: the send step of every
    // command. withNotConnectedStep marks the active event and resets the link
    // when the device is not connected; version 0 uses commsSignatureVersion.
    void sendCommandPayload (const std::vector<juce::uint8>& payload, bool expectResponse,
                             bool withNotConnectedStep, CommsSignatureVersion version);

    // Payload of [type][group][id high][id low][data].
    static std::vector<juce::uint8> buildCommandPayload (juce::uint8 type, juce::uint8 group, juce::uint16 id,
                                                         const std::vector<juce::uint8>& data);

    // Sequence numbers run 0..254 and wrap; 255 is never used in a frame.
    static juce::uint8 nextSequenceNumber (juce::uint8 current) noexcept { return current >= 254 ? 0 : (juce::uint8) (current + 1); }

    //==========================================================================
    // Answer parsing (comms-event thread)

    void parsePayload (const juce::uint8* payload, juce::uint16 length, juce::uint8 sequenceNumber);
    void parseCommandGet (const juce::uint8* reply, int length, juce::uint8 sequenceNumber);

    // Text of a name reply: the bytes up to the first zero when they are
    // valid UTF-8; nothing otherwise.
    static std::optional<juce::String> decodeReplyText (const juce::uint8* data, int length);

    //==========================================================================
    // Comms error reporting (any thread)

    void reportGeneralCommsError (juce::String message);
    void reportCriticalCommsError (juce::String message);

    //==========================================================================
    // Device detection and connection state

    // The only writer of deviceDetectionState; any thread.
    void setDeviceDetectionState (DeviceDetectionState state);
    DeviceDetectionState getDeviceDetectionState() const noexcept { return deviceDetectionState.load(); }

    void queueRequestSystemInfo();
    void deviceDisconnected();
    void checkForDfuMode();
    void handleSerialStatusUpdate (QuorCommStatus status, juce::uint16 argument);
    void handleMidiStatusUpdate (QuorCommStatus status, juce::uint16 argument);
    void doDeviceDetection();
    void restartDeviceDetection();
    // "firmwareUploadRunning": detection pauses and the link closes while the
    // device is being flashed.
    void onFirmwareUploadRunningChange (bool running);

    //==========================================================================
    // Polling

    void queuePollCommand (const char* name, juce::uint8 group, juce::uint16 id, std::atomic<bool>* inFlight);
    void queuePollCommand (const MivuCommand& command, std::atomic<bool>* inFlight);

    //==========================================================================
    // ==== Connection read-back ====
    // Queued by the connection events after every accepted system information.

    void queueRequestSerialNumber();
    void queueRequestSongName();
    void queueRequestMetronomeMode();
    void queueRequestAutoPowerDown();
    void queueRequestRootNote();
    void queueRequestScaleIndex();
    void queueRequestTuning (MivuMode::ModeId mode);
    void queueRequestPresetName (MivuMode::ModeId mode);

    // The tuning a mode keeps when the device does not report one.
    static juce::String getDefaultTuning (MivuMode::ModeId mode);

    // The last connection event: "deviceUiLock" as it stands, sent whether
    // or not it changed; polling is left as it is.
    void queueDeviceUiLockAsHeld();

    // ==== end of connection read-back ====

    //==========================================================================
    // Patch parameter transfer

    void initSynthPatchCallbacks();

    // Records one changed parameter of a part and makes sure a send event will
    // carry it; changes of one id that arrive before it is sent are merged.
    void queueAudioEngineSetCommand (AudioEnginePart part, juce::uint16 parameterId, juce::uint8 value);

    // On send: writes as many pending parameter changes as fit in one payload
    // and queues the rest at the front.
    void dequeueAudioEngineSetCommands();

    // Sends every parameter of a part (the "updateCommand" of a patch copy).
    void queueAudioEngineUpdateSynthPatchCommand (AudioEnginePart part);

    // Largest number of (id, value) triples in one audio-engine payload.
    int getMaxAudioEngineTriples() const noexcept;

    //==========================================================================
    // ==== Device settings, transport and markers ====
    // Installed by init on properties: each tree change becomes a command.

    void queueActiveMode (MivuMode::ModeId mode);
    void queueSetAmpVolume (juce::uint8 volume);
    void queueAutoPowerDown (bool enabled);
    void queueSetMetronomeMode (e_metronome_mode mode);
    void queueMidiModeCommand (MivuProperties::MidiMode mode);
    void queueUsbModeCommand (bool mobileMidiMode);
    void queuePitchBendRange (juce::uint8 range);
    void queueRootNoteChange (juce::int8 rootNote);
    void queueScaleIndex (juce::int8 scale);
    void queueSetSongName (juce::String name);
    void queueSpeakerEnableCommand (bool enabled);
    void queueTempoCommand (float tempo);
    void queueVibrationCommand (bool enabled);
    void queuePresetCrcs (std::vector<juce::uint32> checksums);
    void queuePresetName (MivuMode::ModeId mode, juce::String name);
    void queueModeTuning (MivuMode::ModeId mode, juce::String tuning);
    // Get the device's version, then set version + 1 straight after it.
    void queueIncrementModifierVersion();
    void queueIncrementSeekerVersion();
    // The user parameters as one block of blob type 2.
    void queueUserConfig();

    void queueTransportCommand (juce::uint8 command);
    // Pauses polling whatever the lock value; a completion marker resumes it.
    void queueSetDeviceUiLock (bool lock);
    void queueEraseSong();
    void queueEraseActiveLoop();
    void queueRestartCommand();
    void queueDfuModeCommand();

    // Markers: send nothing; when their turn comes they post their work to
    // the message thread and free the send slot at once.
    void queueProgressMessage (juce::String message);
    void queueLoadPresetCompleteCallback();
    void queueLoadSongCompleteCallback();
    void queuePullPresetCompleteCallback();
    void queuePullSongCompleteCallback();

    //==========================================================================
    // ==== Bulk blob transfer ====

    using BulkTransferOperation = ::BulkTransferOperation;

    // Starts the transfer at the front of bulkTransferQueue: producers append
    // their operation under bulkTransferLock, then call this with back.
    void initBulkTransfer (QueuePlacement placement, std::function<void()> onFailure, juce::String name);
    // Queues one chunk step of the front transfer.
    void queueBulkTransfer (QueuePlacement placement, std::function<void()> onFailure, juce::String caller);
    // The further steps; each goes to the front of the send queue.
    void queueProcessBulkTransfer();
    void queueGetRxStatus();
    void queueGetTxStatus();
    void queueGetTxBulkTransferData();
    void queueBulkProcessSaveCommand();
    void queueGetSaveTypeFlag();

    // Reads the five part patches back from the device into the device tree.
    void queueRequestPatchData();

    // Reply 1/16: data is appended to the block being read; none ends it.
    void handleBulkTransferDataReply (const juce::uint8* data, int length);

    // Drops every queued transfer: for the disconnection clean-up, which
    // drops the send events that would have run them. Without sendQueueLock held.
    void abandonBulkTransfers();

    // The one-second limit of status waits and of the reload poll; safe from
    // any thread, unlike juce::Timer's own running flag. A wait's first query
    // arms it, before the query leaves: its reply may be read before the
    // sending thread goes on. The queries that follow keep it running, even
    // once it has expired: a limit that expired between a reply and the next
    // query must still end the wait at that query's reply, not start another
    // second.
    void armBulkTransferWatchdog();
    void stopBulkTransferWatchdog();

    // One read block may not pull more than this: a device that never sends
    // the empty reply fails the transfer instead of holding the queue.
    static constexpr size_t maxPulledBytesPerBlock = 64 * 1024;

    // ==== end of bulk blob transfer ====

    //==========================================================================
    // ==== Preset pieces read-back and content upload ====

    // Reads a mode's preset name, modifiers, seekers, looper recording, the
    // three curve tables and its tuning back into the device tree.
    void queueRequestPresetPieces (MivuMode::ModeId mode);
    void queueRequestCurves (MivuMode::ModeId mode, e_blob_rx_type_t type,
                             std::function<void (const juce::String&)> onData, std::function<void()> onFailure);
    void queueRequestBezierCurves (MivuMode::ModeId mode);
    void queueRequestEventCurveAssignments (MivuMode::ModeId mode);
    void queueRequestGestureCurveAssignments (MivuMode::ModeId mode);
    void queueRequestModifierData (MivuMode::ModeId mode);
    void queueRequestSeekerData (MivuMode::ModeId mode);
    void queueRequestLooperMetadata (MivuMode::ModeId mode);
    void queueRequestLooperEventData (MivuMode::ModeId mode);
    void queueRequestTempo();
    void queueRequestPresetCrcs();

    // Uploads of a mode's content, each one blob transfer built from the
    // tree as it is now.
    void queueModifierData (MivuMode::ModeId mode, std::vector<juce::String> records);
    void queueSeekerData (MivuMode::ModeId mode, std::vector<juce::String> records);
    void queuePatternData (MivuMode::ModeId mode, std::vector<std::pair<juce::String, juce::uint32>> patterns);
    void queueLoopMetaData (MivuMode::ModeId mode);
    void queueLoopData (MivuMode::ModeId mode);
    void queueReloadSynthPart();
    void queueGetReloadSynthPartState (QueuePlacement placement);
    // Transport stop, then the song's settings, patches, checksums and the
    // preset pieces of Lead, Bass, Chords and Drums.
    void queueRequestSongData();

    // ==== end of preset pieces read-back and content upload ====

    //==========================================================================
    // Members. Declaration order is construction order.

    MivuAppProperties settingsProperties;
    MivuProperties properties;
    MivuRuntimeProperties runtimeProperties;
    juce::ValueTree runtimeRoot;

    std::unique_ptr<QuorComm> serialComm;
    std::unique_ptr<QuorComm> midiComm;
    std::atomic<QuorComm*> activeComm { nullptr };
    std::atomic<QuorComm*> requestedComm { nullptr };

    std::atomic<bool> pollingEnabled { true };
    std::atomic<juce::uint8> expectedSequenceNumber { 0 };

    LambdaHiResTimer highPriorityPollTimer { "highPriorityPollTimer" };
    LambdaHiResTimer lowPriorityPollTimer { "lowPriorityPollTimer" };
    LambdaThread dequeueThread { "dequeueThread" };
    LambdaThread commsEventThread { "commsEventThread" };
    LambdaThread deviceDetectionThread { "deviceDetectionThread" };

    std::atomic<CommsSignatureVersion> commsSignatureVersion { static_cast<CommsSignatureVersion> (1) };
    std::atomic<DeviceDetectionState> deviceDetectionState { DeviceDetectionState::openingNewComms };

    std::vector<PollEntry> lowPriorityPolls;
    std::vector<PollEntry> highPriorityPolls;
    std::vector<std::function<void()>> connectionEvents;

    std::atomic<juce::uint16> detectionPassIntervalMs { 250 };
    std::atomic<int> currentPortIndex { 0 };
    juce::StringArray serialPortList;
    // The listing last written to the log (detection thread only): a
    // listing is logged when it changed, not at every pass.
    juce::StringArray loggedSerialPortList { "(none yet)" };
    std::atomic<juce::uint16> maxPayload { 0 };

    juce::CriticalSection sendQueueLock;
    std::deque<SendEvent> sendQueue;
    juce::CriticalSection activeSendEventLock;
    SendEvent activeSendEvent;
    std::atomic<bool> sendEventBusy { false };

    SingaledThread dfuCheckThread { "DfuCheckThread" };
    // The firmware-mode check's last listing that found nothing, taken again
    // while the tool, the environment and the USB devices stand as they were.
    // Used on the check's thread only; tests may replace it before a check.
    std::unique_ptr<DfuListingCache> dfuListingCache = std::make_unique<DfuListingCache>();

    struct StallWatchdog
    {
        std::atomic<juce::int64> timeoutMs { 0 };
        std::atomic<juce::int64> lastActivityMs { juce::Time::currentTimeMillis() };
        std::atomic<bool> fireImmediately { false };
        std::atomic<bool> fired { false };

        void restart() noexcept;
    };
    StallWatchdog stallWatchdog;

    std::atomic<bool> detectionEnabled { false };
    // Set while the detection thread is blocked until something changes.
    std::atomic<bool> detectionWaitsForAChange { false };

    juce::CriticalSection commsEventLock;
    std::deque<std::function<void()>> commsEvents;
    // An event is running, on the comms-event thread or on a link's thread.
    bool commsEventRunning = false;
    juce::WaitableEvent commsEventFinished;

    // Pending audio-engine parameter changes per part, id -> value.
    juce::CriticalSection audioEngineSetCommandLock;
    std::array<std::map<juce::uint16, juce::uint8>, numAudioEngineParts> audioEngineSetCommandData;
    bool audioEngineSetCommandQueued = false;

    // Reply results (get replies of group 1).
    std::atomic<juce::uint8> saveTypeFlag { 0 };
    std::atomic<juce::uint8> bulkRxStatus { 0 };
    std::atomic<juce::uint8> bulkTxStatus { 0 };
    std::atomic<juce::uint8> reloadSynthPartState { 0 };
    std::atomic<juce::uint8> seekerVersion { 0 };
    std::atomic<juce::uint8> modifierVersion { 0 };
    std::atomic<bool> systemInfoReceived { false };
    // Guards the blob transfer queue and receivedBlobData.
    juce::CriticalSection bulkTransferLock;
    std::vector<std::vector<juce::uint8>> receivedBlobData;

    // ==== Bulk blob transfer members ====
    std::deque<BulkTransferOperation> bulkTransferQueue;
    WatchdogTimer bulkTransferWatchdogTimer;
    std::atomic<bool> bulkTxDataEnded { false };
    std::atomic<bool> bulkTransferWatchdogArmed { false };
    // ==== end of bulk blob transfer members ====

    // In-flight flags of the polls and of the amplifier-volume request.
    std::atomic<bool> activeModeInFlight { false };
    std::atomic<bool> transportStateInFlight { false };
    std::atomic<bool> tempoInFlight { false };
    std::atomic<bool> looperCrcsInFlight { false };
    std::atomic<bool> batteryInFlight { false };
    std::atomic<bool> anyEventsInLooperInFlight { false };
    std::atomic<bool> ampVolumeInFlight { false };

    std::atomic<int> consecutiveTimeouts { 0 };

private:
    //==========================================================================
    // Steps of init

    void initPolling();
    void initConnectionEvents();
    void initComms();
    void initTimers();
    void initThreads();

    //==========================================================================
    // Thread passes

    void dequeueSendCommand();
    void dequeueCommsEvent();
    void finishCommsEvent();
    // True on a thread that may run a link's payload event itself.
    bool isLinkReaderThread() const;
    // The stall check of the send thread; returns how long the thread may
    // block before it has to check again (-1: until woken).
    int checkForStall();
    // Wakes the send and detection threads after a link status was handled.
    void linkStatusHandled();
    // Wakes the detection thread if it is blocked until something changes.
    void wakeDetection();
    void pollPass (std::vector<PollEntry>& polls);

public:
    // Queues the event for the comms-event thread. With mayRunOnCaller set it
    // runs at once on the calling thread instead, if no other event is
    // waiting or running.
    void queueCommsEvent (std::function<void()> event, bool mayRunOnCaller = false);

private:
    //==========================================================================
    // Answer handling helpers (hold activeSendEventLock)

    void parseCommandAck (const juce::uint8* payload, juce::uint16 length, juce::uint8 sequenceNumber);
    // Runs the active action with a; false (nothing run) when nothing is in
    // flight, for the caller to log.
    bool completeActiveSendEvent (SendQueueAction a);
    // Handles a get reply whose sequence number matched; returns false when the
    // handler leaves the command in flight.
    bool handleGetReply (juce::uint8 group, juce::uint16 id, const juce::uint8* data, int dataLength,
                         juce::uint8 sequenceNumber);
    bool handleSystemInfoReply (const juce::uint8* data, int dataLength, juce::uint8 sequenceNumber);
    void closePortWhenNoProbeIsLeft();
    // Message thread: the active-mode reply under the pending rule.
    void writeReportedActiveMode (MivuMode::ModeId mode);
    void handleSongNameReply (const juce::uint8* data, int dataLength);
    // An own get send event; failure runs on done_error (may be empty).
    void queueOwnGetCommand (const MivuCommand& command, std::function<void()> failure);

    //==========================================================================
    // ==== Device detection helpers ====

    // Moves to `to` only while the state is still `from`: detection steps never
    // undo a change another thread made meanwhile.
    bool changeDeviceDetectionState (DeviceDetectionState from, DeviceDetectionState to);
    void deviceDetectionStateEntered (DeviceDetectionState state);
    void runDetectionPass();
    void tryCurrentSerialPort (QuorComm& active);
    // What the user is told of a port that exists but may not be opened or
    // is busy ("serialPortOpenProblem"): set by a failed open with such a
    // reason, gone once that port opens, fails otherwise or leaves the list.
    // One port at a time, so two refused ports do not take turns.
    void tellSerialPortOpenResult (const juce::String& port, int openError);
    void forgetSerialPortOpenProblemOutside (const juce::StringArray& ports);
    juce::String getSerialPortAt (int index) const;
    // Drops everything that belongs to the lost connection: the command in
    // flight, the queue (running the completion markers' work), the polls'
    // flags, the blob transfers. Engine areas that keep per-connection state
    // clear it here.
    void dropConnectionWork();
    // `invalid`: keep the detection state.
    void disconnectCleanUp (DeviceDetectionState next = DeviceDetectionState::invalid);
    void midiCleanUp();
    void completeTimedOutCommand (juce::uint16 timedOutSequenceNumber);

    // serialPortList is written by the detection thread and read by the
    // comms-event thread.
    mutable juce::CriticalSection serialPortListLock;
    // Held while the state changes and its status write is posted. Taken
    // after activeSendEventLock, never before it.
    juce::CriticalSection deviceDetectionStateLock;

    // ==== end of device detection helpers ====

    //==========================================================================
    // Patch parameter transfer helpers

    std::vector<juce::uint8> takeAudioEngineTriples (int maxTriples);
    void queueAudioEngineTriples (const char* name, std::vector<juce::uint8> triples, QueuePlacement placement);
    std::vector<std::pair<juce::uint16, juce::uint8>> getAudioEnginePartParameters (AudioEnginePart part) const;

    //==========================================================================
    // ==== Device settings, transport and markers (helpers) ====

    void initDeviceSettingsCallbacks();
    void initTransportCallbacks();
    // A set through queueCommand whose failure is a critical comms error.
    void queueSettingCommand (const MivuCommand& command, std::vector<juce::uint8> data,
                              const char* failureText, int mode = MivuMode::noMode);
    // An own send event writing one frame; failureText reported on done_error
    // (nullptr: nothing reported).
    void queueOwnSetCommand (const MivuCommand& command, std::vector<juce::uint8> data,
                             const char* failureText, bool withNotConnectedStep);
    void queueVersionIncrement (const MivuCommand& getCommand, const MivuCommand& setCommand,
                                std::atomic<juce::uint8>& version);
    void queueMarker (const char* name, std::function<void()> work);

    //==========================================================================
    // ==== Bulk blob transfer helpers ====

    // Removes the front transfer, empties receivedBlobData and reports message.
    void failBulkTransfer (const juce::String& message);
    void removeFrontBulkTransfer();
    void sendBulkTransferChunk (const std::function<void()>& onFailure);
    // Queues an own send event of a transfer step at the front of the queue.
    void queueBulkTransferStep (const char* name, std::function<void (SendQueueAction)> action);

    // A status query of a blob transfer, asked again while the device is
    // still working and the watchdog has not run out. prepareQuery resets the
    // status value and names the query's id (none: nothing left to ask);
    // onAnswer takes any other answer, with the watchdog stopped.
    struct BulkStatusWait
    {
        const char* step;
        std::function<std::optional<juce::uint16>()> prepareQuery;
        std::function<bool()> stillWorking;
        std::function<void()> onAnswer;
    };
    void queueBulkStatusWait (std::shared_ptr<const BulkStatusWait> wait);
    // The save command of the front transfer; none when the queue is empty.
    std::optional<juce::uint16> frontSaveCommandId();
    void writePatchData (const BulkTransferOperation::Blocks& blocks);

    // ==== end of bulk blob transfer helpers ====

    //==========================================================================
    // ==== Preset pieces read-back and content upload (helpers) ====

    void initContentCallbacks();
    // Appends the operation under bulkTransferLock, then starts it at the back.
    void queueContentTransfer (BulkTransferOperation operation, std::function<void()> onFailure, juce::String name);
    void queueRecordUpload (MivuMode::ModeId mode, juce::uint16 blobType, juce::uint16 saveCmdId,
                            const std::vector<juce::String>& records, size_t recordSize, const char* name);

    // ==== end of preset pieces read-back and content upload (helpers) ====

    //==========================================================================
    // Posting to the message thread: does nothing once the engine is gone.

    void postToMessageThread (std::function<void()> function) const;

    std::shared_ptr<char> aliveToken { std::make_shared<char> (0) };
    const std::weak_ptr<char> aliveWeak { aliveToken };
    std::atomic<bool> shuttingDown { false };

    JUCE_DECLARE_NON_COPYABLE (Mivu)
};
