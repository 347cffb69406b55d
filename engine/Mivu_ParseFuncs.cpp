#include "engine/Mivu.h"

#include "foundation/DebugLog.h"

namespace
{
    const char* const logSource = "Mivu_ParseFuncs";
    const char* const getWithoutActiveEvent = "Mivu::parseCommandGet - payload received with no active send event";

    juce::String decimal (unsigned int value) { return juce::String (value); }
}

//==============================================================================
void Mivu::parsePayload (const juce::uint8* payload, juce::uint16 length, juce::uint8 sequenceNumber)
{
    consecutiveTimeouts = 0;

    if (payload == nullptr || length == 0)
        return;

    switch (payload[0])
    {
        case TYPE_GET:
            parseCommandGet (payload + 1, (int) length - 1, sequenceNumber);
            return;

        case TYPE_ACK:
            parseCommandAck (payload, length, sequenceNumber);
            return;

        default:
            return;
    }
}

void Mivu::completeActiveSendEvent (SendQueueAction a, const juce::String& noActiveEventLog)
{
    const juce::ScopedLock sl (activeSendEventLock);

    if (activeSendEvent.action)
    {
        // A copy: the action may clear the slot it lives in.
        auto action = activeSendEvent.action;
        action (a);

        if (activeSendEvent.sentWhileDisconnected)
            activeSendEvent.reset();
    }
    else
    {
        DebugLog (logSource, noActiveEventLog);
    }
}

void Mivu::parseCommandAck (const juce::uint8* payload, juce::uint16 length, juce::uint8 n)
{
    // An acknowledgement carries its two error bytes; a shorter one cannot be
    // judged, so the command keeps waiting for a proper answer or its time-out.
    if (length < 3)
    {
        DebugLog (logSource, "Mivu::parseCommandAck - acknowledgement too short (" + decimal (length)
                                 + " bytes), seqNum " + decimal (n) + " ignored");
        return;
    }

    const juce::ScopedLock sl (activeSendEventLock);

    auto* comm = activeComm.load();
    if (comm == nullptr)
        return;

    comm->setResponseReceived (n);

    const juce::uint8 e = expectedSequenceNumber;
    const unsigned int err = ((unsigned int) payload[1] << 8) | payload[2];
    const auto noActiveLog = "Mivu::parseCommandAck - payload received with no active send event. expected seqNum ("
                             + decimal (e) + "), received: " + decimal (n) + " - error code: " + decimal (err);

    if (n == e && err == 0)
    {
        completeActiveSendEvent (SendQueueAction::done_success, noActiveLog);
    }
    else if (n == e)
    {
        const auto name = activeSendEvent.name;
        completeActiveSendEvent (SendQueueAction::done_error, noActiveLog);
        reportGeneralCommsError ("(" + name + ") received ack with error (" + juce::String::toHexString ((int) err) + ")");
    }
    else if (n < e)
    {
        DebugLog (logSource, "Mivu::parseCommandAck - received earlier ack. expected (" + decimal (e)
                                 + "), received: " + decimal (n) + " - error code: " + decimal (err)
                                 + "- > continuing to wait for correct response");
        return;
    }
    else
    {
        DebugLog (logSource, "Mivu::parseCommandAck - received incorrect ack. expected (" + decimal (e)
                                 + "), received: " + decimal (n) + " - error code: " + decimal (err));
        completeActiveSendEvent (SendQueueAction::done_error, noActiveLog);
    }

    resetActiveSendEvent();
    comm->reset();
}

void Mivu::parseCommandGet (const juce::uint8* reply, int length, juce::uint8 n)
{
    const juce::ScopedLock sl (activeSendEventLock);

    auto* comm = activeComm.load();
    if (comm == nullptr)
        return;

    const juce::uint8 e = expectedSequenceNumber;
    if (n != e)
    {
        comm->reset();
        if (n > e)
        {
            completeActiveSendEvent (SendQueueAction::done_error, getWithoutActiveEvent);
            resetActiveSendEvent();
        }
        return;
    }

    // Group and id are needed to know what the reply is; without them the
    // command keeps waiting for a proper answer or its time-out.
    if (reply == nullptr || length < 3)
    {
        DebugLog (logSource, "Mivu::parseCommandGet - reply too short (" + decimal ((unsigned int) juce::jmax (0, length))
                                 + " bytes), seqNum " + decimal (n) + " ignored");
        return;
    }

    const juce::uint8 group = reply[0];
    const juce::uint16 id = (juce::uint16) ((reply[1] << 8) | reply[2]);

    if (! handleGetReply (group, id, reply + 3, length - 3, n))
        return;

    completeActiveSendEvent (SendQueueAction::done_success, getWithoutActiveEvent);
    resetActiveSendEvent();
    comm->reset();
}

bool Mivu::handleGetReply (juce::uint8 group, juce::uint16 id, const juce::uint8* data, int dataLength,
                           juce::uint8 n)
{
    auto* comm = activeComm.load();
    const auto acknowledge = [comm, n] { comm->setResponseReceived (n); };
    const auto storeFirstByte = [data, dataLength] (std::atomic<juce::uint8>& target)
    {
        if (dataLength > 0)
            target = data[0];
    };

    switch (group)
    {
        case GROUP_SYSTEM:
            switch (id)
            {
                case 1:
                    return handleSystemInfoReply (data, dataLength, n);

                case 3: case 4: case 6: case 20: case 21:
                    acknowledge();
                    return true;

                case 8: case 9:
                    storeFirstByte (saveTypeFlag);
                    acknowledge();
                    return true;

                case 10:
                    storeFirstByte (bulkRxStatus);
                    acknowledge();
                    return true;

                case 11:
                    storeFirstByte (reloadSynthPartState);
                    acknowledge();
                    return true;

                case 12:
                    storeFirstByte (seekerVersion);
                    acknowledge();
                    return true;

                case 13:
                    storeFirstByte (modifierVersion);
                    acknowledge();
                    return true;

                case 16:
                    handleBulkTransferDataReply (data, dataLength);
                    acknowledge();
                    return true;

                case 18:
                    storeFirstByte (bulkTxStatus);
                    acknowledge();
                    return true;

                default:
                    return true;
            }

        case GROUP_AUDIO_ENGINE:
            acknowledge();
            return true;

        case GROUP_CONFIG:
            switch (id)
            {
                case 1: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
                case 18: case 19: case 20: case 21: case 23: case 25: case 26: case 27: case 28:
                case 29: case 32:
                    acknowledge();
                    return true;

                default:
                    return true;
            }

        case GROUP_LOOPER:
            switch (id)
            {
                case 1: case 3: case 4: case 5: case 6: case 7: case 8:
                    acknowledge();
                    return true;

                default:
                    return true;
            }

        default:
            return true;
    }
}
