#pragma once

#include "foundation/CommType.h"
#include "link/CommsSignatureVersion.h"
#include "link/Crc16.h"
#include "link/QuorCommStatus.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

// The engine's one road to the device, whatever the transport. A link frames
// payloads (QuorCommPacket), sends them, and hands every received frame whose
// CRC matches to payloadCallback. Both callbacks run on the link's own
// threads; the engine installs them before it opens the link.
class QuorComm
{
public:
    // Largest payload the parser stores; frames declaring more are dropped.
    static constexpr int maxPayloadSize = 1024;

    QuorComm() = default;
    virtual ~QuorComm() = default;

    // Asks the link to open; returns at once, the outcome arrives as a status.
    virtual void open() = 0;
    virtual bool isOpen() = 0;
    // Asks the link to close; returns at once, the outcome arrives as a status.
    virtual void close() = 0;
    // Drops the resend state of the frame in flight.
    virtual void reset() {}
    // True when the link would take a frame now.
    virtual bool isOutputAvailable() = 0;
    // The answer to the frame with this sequence number has arrived.
    virtual void setResponseReceived (juce::uint8 sequenceNumber) = 0;
    // Frames the payload and sends it; a link that cannot take it drops it.
    virtual void write (const juce::uint8* payload, juce::uint16 length, juce::uint8 sequenceNumber,
                        bool expectResponse, CommsSignatureVersion version) = 0;

    // Feeds received bytes to the frame parser, which keeps its state between
    // calls. Only one thread of a link calls it.
    void parse (const juce::uint8* bytes, juce::uint16 count);

    // Restarts the parser at a frame boundary.
    void resetParser();

    // The payload pointer is valid only during the call.
    std::function<void (const juce::uint8* data, juce::uint16 length, juce::uint8 sequenceNumber)> payloadCallback;
    std::function<void (QuorCommStatus status, juce::uint16 argument)> statusCallback;
    // Called on one of the link's threads when isOutputAvailable() may have
    // turned true, so that a sender can block until then. It must only wake
    // someone: the link may hold its locks.
    std::function<void()> outputAvailableCallback;

    CommType commType = noneCommType;

    // Sequence number for the next frame; read and advanced by the engine.
    juce::uint8 sequenceNumber = 0;

    std::atomic<int> status { idle };
    // 0 (none), openRequested or closeRequested.
    std::atomic<int> requestedStatus { 0 };

    // Parser state.
    int parseState = 0;
    int parseVersion = 0;
    juce::uint16 payloadIndex = 0;
    juce::uint8 payload[maxPayloadSize] {};
    juce::uint8 packetSequenceNumber = 0;
    juce::uint16 packetLength = 0;
    juce::uint16 packetCrc = 0;
    Crc16 crc;

    // Held (recursively) across each status change and its callback.
    juce::CriticalSection statusLock;

    // Parser statistics; only ever incremented. A declared length beyond
    // maxPayloadSize counts as a zero-length frame.
    juce::uint32 unrecognisedStartByteCount = 0;
    juce::uint32 wrongSecondStartByteCount = 0;
    juce::uint32 zeroLengthCount = 0;
    juce::uint32 crcMismatchCount = 0;
    juce::uint32 goodFrameCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (QuorComm)
};
