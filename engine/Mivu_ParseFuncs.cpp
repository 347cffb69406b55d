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

bool Mivu::completeActiveSendEvent (SendQueueAction a)
{
    const juce::ScopedLock sl (activeSendEventLock);

    if (! activeSendEvent.action)
        return false;

    // A copy: the action may clear the slot it lives in.
    auto action = activeSendEvent.action;
    action (a);

    if (activeSendEvent.sentWhileDisconnected)
        activeSendEvent.reset();

    return true;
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
    // Built only when it is logged: every answer passes here.
    const auto complete = [&] (SendQueueAction a)
    {
        if (! completeActiveSendEvent (a))
            DebugLog (logSource, "Mivu::parseCommandAck - payload received with no active send event. expected seqNum ("
                                     + decimal (e) + "), received: " + decimal (n) + " - error code: " + decimal (err));
    };

    if (n == e && err == 0)
    {
        complete (SendQueueAction::done_success);
    }
    else if (n == e)
    {
        const auto name = activeSendEvent.name;
        complete (SendQueueAction::done_error);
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
        complete (SendQueueAction::done_error);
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
            if (! completeActiveSendEvent (SendQueueAction::done_error))
                DebugLog (logSource, getWithoutActiveEvent);
            resetActiveSendEvent();
        }
        return;
    }

    // Nothing in flight: its command already ended (a time-out, a drop), so
    // the reply answers nothing. Its data must not land in whatever runs
    // next, a late system information reply or blob data above all.
    if (! activeSendEvent.action)
    {
        DebugLog (logSource, getWithoutActiveEvent);
        resetActiveSendEvent();
        comm->reset();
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

    if (! completeActiveSendEvent (SendQueueAction::done_success))
        DebugLog (logSource, getWithoutActiveEvent);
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

    // A one-byte reply without its byte has no value to write; the command
    // is still answered, and a poll's flag still clears so the poll goes on.
    const auto hasByte = [data, dataLength, group, id]
    {
        if (dataLength > 0)
            return true;

        DebugLog (logSource, "Mivu::parseCommandGet - reply " + decimal (group) + "/" + decimal (id)
                                 + " carries no data, ignored");
        return false;
    };

    const auto bytes = [data, dataLength] { return std::vector<juce::uint8> (data, data + juce::jmax (0, dataLength)); };

    // Every tree write happens on the message thread through the engine's own
    // wrapper, leaving its change callbacks out so nothing is sent back.
    const auto postInt = [this] (const juce::Identifier& property, int value)
    {
        postToMessageThread ([this, &property, value] { properties.setValue<int> (value, property, false); });
    };
    const auto postBool = [this] (const juce::Identifier& property, bool value)
    {
        postToMessageThread ([this, &property, value] { properties.setValue<bool> (value, property, false); });
    };

    switch (group)
    {
        case GROUP_SYSTEM:
            switch (id)
            {
                case 1:
                    return handleSystemInfoReply (data, dataLength, n);

                case 3:
                {
                    activeModeInFlight = false;
                    if (hasByte())
                    {
                        const auto mode = data[0] < 3 ? (MivuMode::ModeId) (3 - data[0]) : MivuMode::drums;
                        postToMessageThread ([this, mode] { writeReportedActiveMode (mode); });
                    }
                    acknowledge();
                    return true;
                }

                case 6:
                {
                    // One character per byte (ISO 8859-1), up to the first zero.
                    juce::String serialNumber;
                    for (int i = 0; i < dataLength && data[i] != 0; ++i)
                        serialNumber += (juce::juce_wchar) data[i];

                    postToMessageThread ([this, serialNumber] { properties.setHardwareSerialNumber (serialNumber); });
                    acknowledge();
                    return true;
                }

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

                case 20:
                    if (hasByte())
                        postInt (MivuProperties::AutoPowerDownPropertyId, data[0] != 0 ? 1 : 0);
                    acknowledge();
                    return true;

                case 21:
                    if (hasByte())
                        postBool (MivuProperties::MobileMidiModePropertyId, data[0] != 0);
                    acknowledge();
                    return true;

                case 4:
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
                case 1:
                    ampVolumeInFlight = false;
                    if (hasByte())
                        postInt (MivuProperties::AmpVolumePropertyId, data[0]);
                    acknowledge();
                    return true;

                case 8: case 9: case 10: case 11:
                {
                    const auto mode = (MivuMode::ModeId) (11 - id);
                    juce::StringArray notes;
                    for (int i = 0; i < dataLength; ++i)
                        notes.add (juce::String ((int) data[i]));

                    const auto tuning = notes.joinIntoString (", ");
                    postToMessageThread ([this, mode, tuning] { properties.setTuning (mode, tuning); });
                    acknowledge();
                    return true;
                }

                case 12:
                    if (hasByte())
                        postBool (MivuProperties::SpeakerEnablePropertyId, data[0] != 0);
                    acknowledge();
                    return true;

                case 13:
                    if (hasByte())
                        postInt (MivuProperties::MidiModePropertyId, data[0]);
                    acknowledge();
                    return true;

                case 14:
                    if (hasByte())
                        postInt (MivuProperties::PitchBendRangePropertyId, data[0]);
                    acknowledge();
                    return true;

                case 15:
                    batteryInFlight = false;
                    if (hasByte())
                        postInt (MivuProperties::BatteryChargePercentPropertyId, data[0]);
                    acknowledge();
                    return true;

                case 18:
                    if (hasByte())
                        postInt (MivuProperties::RootNotePropertyId, (int) (juce::int8) data[0]);
                    acknowledge();
                    return true;

                case 19:
                    if (hasByte())
                        postInt (MivuProperties::ScalePropertyId, (int) (juce::int8) data[0]);
                    acknowledge();
                    return true;

                case 20:
                {
                    if (dataLength < 16)
                    {
                        // Four checksums or none: a partial list would pair
                        // checksums with the wrong parts.
                        DebugLog (logSource, "Mivu::parseCommandGet - looper checksum reply of "
                                                 + decimal ((unsigned int) juce::jmax (0, dataLength)) + " bytes ignored");
                        looperCrcsInFlight = false;
                    }
                    else
                    {
                        std::array<juce::uint32, 4> crcs {};
                        for (int part = 0; part < 4; ++part)
                            crcs[(size_t) part] = juce::ByteOrder::littleEndianInt (data + 4 * part);

                        // The flag clears after the writes, so the next poll
                        // compares against checksums already in the tree.
                        postToMessageThread ([this, crcs]
                        {
                            for (int part = 0; part < 4; ++part)
                                if (auto* loop = properties.getLoopDataMember ((MivuMode::ModeId) (3 - part)))
                                    loop->setEventDataCrc (crcs[(size_t) part]);

                            looperCrcsInFlight = false;
                        });
                    }
                    acknowledge();
                    return true;
                }

                case 21:
                    handleSongNameReply (data, dataLength);
                    acknowledge();
                    return true;

                case 23:
                {
                    // Whole numbers only; a trailing partial number is dropped.
                    std::vector<juce::uint32> crcs;
                    for (int offset = 0; offset + 4 <= dataLength; offset += 4)
                        crcs.push_back (juce::ByteOrder::littleEndianInt (data + offset));

                    postToMessageThread ([this, crcs] { properties.setPresetCrcs (crcs); });
                    acknowledge();
                    return true;
                }

                case 25: case 26: case 27: case 28:
                {
                    const auto mode = (MivuMode::ModeId) (28 - id);
                    if (auto text = decodeReplyText (data, dataLength))
                        postToMessageThread ([this, mode, name = *text] { properties.setPresetName (mode, name); });
                    acknowledge();
                    return true;
                }

                case 29:
                    if (hasByte())
                        postBool (MivuProperties::VibrationPropertyId, data[0] != 0);
                    acknowledge();
                    return true;

                case 32:
                    if (hasByte())
                        postInt (MivuProperties::MetronomeModePropertyId, data[0]);
                    acknowledge();
                    return true;

                default:
                    return true;
            }

        case GROUP_LOOPER:
            switch (id)
            {
                case 1:
                    transportStateInFlight = false;
                    if (hasByte())
                        postInt (MivuProperties::TransportStatePropertyId, data[0]);
                    acknowledge();
                    return true;

                case 3: case 4: case 5: case 6:
                {
                    anyEventsInLooperInFlight = false;
                    if (hasByte())
                    {
                        const auto mode = (MivuMode::ModeId) (6 - id);
                        const auto quantize = (MivuQuantize::ml_quantizer_mode) data[0];
                        postToMessageThread ([this, mode, quantize] { properties.setQuantize (mode, quantize); });
                    }
                    acknowledge();
                    return true;
                }

                case 7:
                {
                    tempoInFlight = false;
                    if (dataLength >= 2)
                    {
                        const float tempo = (float) ((data[0] << 8) | data[1]) / 100.0f;
                        postToMessageThread ([this, tempo]
                        {
                            properties.setValue<float> (tempo, MivuProperties::TempoPropertyId, false);
                        });
                    }
                    else
                    {
                        DebugLog (logSource, "Mivu::parseCommandGet - tempo reply of "
                                                 + decimal ((unsigned int) juce::jmax (0, dataLength)) + " bytes ignored");
                    }
                    acknowledge();
                    return true;
                }

                case 8:
                    anyEventsInLooperInFlight = false;
                    if (hasByte())
                        postBool (MivuProperties::AnyEventsInLooperPropertyId, data[0] != 0);
                    acknowledge();
                    return true;

                default:
                    return true;
            }

        default:
            return true;
    }
}

std::optional<juce::String> Mivu::decodeReplyText (const juce::uint8* data, int length)
{
    if (data == nullptr || length <= 0)
        return juce::String();

    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), length))
        return std::nullopt;

    int textLength = 0;
    while (textLength < length && data[textLength] != 0)
        ++textLength;

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), textLength);
}

void Mivu::handleSongNameReply (const juce::uint8* data, int dataLength)
{
    const auto text = decodeReplyText (data, dataLength);

    // The first song name after the device said hello is the song it holds
    // on connection: the edit buffer follows it from the runtime tree. Then
    // the device tree takes the name the song goes by, through our own
    // wrapper, so nothing is sent back to the device.
    if (systemInfoReceived.exchange (false))
    {
        const auto reported = text.value_or (MivuRuntimeProperties::NoValidSongName);
        const auto name = text.value_or (MivuRuntimeProperties::NameOfSongWithoutValidName);
        postToMessageThread ([this, reported, name]
        {
            runtimeProperties.setOnConnectedDeviceSongName (reported);
            properties.setSongName (name);
        });
        return;
    }

    if (text)
        postToMessageThread ([this, name = *text] { properties.setSongName (name); });
}

void Mivu::writeReportedActiveMode (MivuMode::ModeId mode)
{
    // Message thread only: value and setPending are written here, by the
    // active-mode setter and by the queueCommand call it makes.
    for (auto& entry : highPriorityPolls)
    {
        if (entry.group != MivuCommands::getActiveMode.group || entry.id != MivuCommands::getActiveMode.getId())
            continue;

        if (entry.setPending)
        {
            const auto now = juce::Time::getMillisecondCounter();
            const auto sentAt = entry.lastSetMs.load();
            const bool reportsPickedMode = (int) mode == (int) entry.value;
            const bool setLongAgo = sentAt != 0 && (juce::uint32) (now - sentAt) >= 2000;

            if (! reportsPickedMode && ! setLongAgo)
                return;

            entry.setPending = false;
            entry.lastSetMs = 0;
            entry.value = -1;
        }
        break;
    }

    properties.setValue<int> ((int) mode, MivuProperties::ActiveModePropertyId, false);
}
