#include "link/QuorCommMidi.h"

#include "foundation/DebugLog.h"
#include "link/MidiSysEx.h"
#include "link/QuorCommPacket.h"
#include "platform/JuceMidiPortBackend.h"

#include <vector>

namespace
{
    const juce::String logSource ("QuorCommMidi");

    bool isAccepted (const juce::String& name, const juce::StringArray& prefixes)
    {
        for (auto& prefix : prefixes)
            if (prefix.isNotEmpty() && name.startsWith (prefix))
                return true;

        return false;
    }

    bool sameList (const juce::ReferenceCountedArray<MidiDeviceListEntry>& held,
                   const juce::Array<juce::MidiDeviceInfo>& system)
    {
        if (held.size() != system.size())
            return false;

        for (int i = 0; i < held.size(); ++i)
            if (held.getUnchecked (i)->info != system.getReference (i))
                return false;

        return true;
    }
}

QuorCommMidi::QuorCommMidi (std::shared_ptr<MidiPortBackend> portBackend)
    : backend (portBackend != nullptr ? std::move (portBackend)
                                      : std::make_shared<JuceMidiPortBackend>())
{
    commType = midiCommType;
    resendTimeout.callback = [this] { resendTimerFired(); };
}

QuorCommMidi::~QuorCommMidi()
{
    linkState = linkClosed;
    stopTimer();
    resendTimeout.stopTimer();

    juce::ReferenceCountedArray<MidiDeviceListEntry> inputs, outputs;
    {
        const juce::ScopedLock sl (lock);
        inputs.swapWith (inputPorts);
        outputs.swapWith (outputPorts);
        resendMessage.reset();
        fallbackMessage.reset();
    }

    // Outside the lock: destroying an input waits for a delivery in progress.
    inputs.clear();
    outputs.clear();
}

void QuorCommMidi::open()
{
    const juce::ScopedLock sl (lock);
    const int state = linkState;

    if (state == linkClosed || state == linkClosing)
    {
        linkState = linkSearching;
        startTimer (portScanIntervalMs);
    }
}

bool QuorCommMidi::isOpen()
{
    const int state = linkState;
    return state == linkOpen || state == linkSearching;
}

void QuorCommMidi::close()
{
    const juce::ScopedLock sl (lock);
    const int state = linkState;

    if (state == linkOpen || state == linkSearching)
        linkState = linkClosing;
}

void QuorCommMidi::reset()
{
    const juce::ScopedLock sl (lock);
    resetLocked();
}

void QuorCommMidi::resetLocked()
{
    stopResendsLocked();
    fallbackMessage.reset();
}

void QuorCommMidi::stopResendsLocked()
{
    resendCount = 0;
    resendMessage.reset();
    resendTimeout.stopTimer();
}

bool QuorCommMidi::isOutputAvailable()
{
    const juce::ScopedLock sl (lock);
    return ! outputPorts.isEmpty();
}

void QuorCommMidi::setResponseReceived (juce::uint8)
{
    reset();
}

void QuorCommMidi::write (const juce::uint8* data, juce::uint16 length, juce::uint8 frameSequenceNumber,
                          bool, CommsSignatureVersion version)
{
    const int frameSize = QuorCommPacket::frameSize (length);

    // The device counts packed groups in 8 bits; a longer frame would arrive
    // cut short, so it is not sent at all.
    if (frameSize > MidiSysEx::maxFrameSize)
    {
        DebugLog (logSource, "write: frame of " + juce::String (frameSize) + " bytes exceeds "
                                 + juce::String (MidiSysEx::maxFrameSize) + ", not sent");
        return;
    }

    std::vector<juce::uint8> frame ((size_t) frameSize, 0);
    QuorCommPacket packet;
    packet.buffer = frame.data();
    packet.size = (juce::uint16) frameSize;
    packet.version = version;
    packet.prepare (frameSequenceNumber, data, length);

    sendMidiMessage (MidiSysEx::makeFrameMessage (frame.data(), frameSize, version == version2));
}

void QuorCommMidi::sendMidiMessage (const juce::MidiMessage& message)
{
    bool timedOut = false;
    {
        const juce::ScopedLock sl (lock);
        timedOut = sendMessageLocked (message, false);
    }

    if (timedOut)
        reportStatus (responseTimeout);
}

void QuorCommMidi::resendTimerFired()
{
    bool timedOut = false;
    {
        const juce::ScopedLock sl (lock);

        if (! resendMessage.has_value())
        {
            resendTimeout.stopTimer();
            return;
        }

        // The timer may have been restarted for a newer message between the
        // framework's dispatch and this call; it keeps running for that
        // message's own tick.
        if (juce::Time::getMillisecondCounterHiRes() - resendArmedAtMs < resendIntervalMs / 2)
            return;

        resendTimeout.stopTimer();
        const juce::MidiMessage message (*resendMessage);
        timedOut = sendMessageLocked (message, true);
    }

    if (timedOut)
        reportStatus (responseTimeout);
}

bool QuorCommMidi::sendMessageLocked (const juce::MidiMessage& message, bool isResend)
{
    for (auto* entry : outputPorts)
        if (entry->output != nullptr)
            entry->output->sendMessageNow (message);

    if (resendMessage.has_value())
        resendCount = isResend ? resendCount + 1 : 0;

    if (resendCount < maxResends)
    {
        resendMessage = message;
        resendArmedAtMs = juce::Time::getMillisecondCounterHiRes();
        resendTimeout.startTimer (resendIntervalMs);
        return false;
    }

    if (fallbackMessage.has_value() || messageReceivedSinceOpen)
    {
        // Reset before the report, so the engine's next frame is not caught by it.
        resetLocked();
        DebugLog (logSource, "no answer after " + juce::String (maxResends) + " resends");
        return true;
    }

    // The device has said nothing since the link opened: try the legacy form.
    // The message may be the resend timer's own, which the nibble send replaces.
    const juce::MidiMessage original (message);
    resendCount = 0;

    const auto frame = MidiSysEx::unpack (MidiSysEx::packedDataOf (original));
    DebugLog (logSource, "no answer, trying the legacy nibble form");
    const bool timedOut = sendMessageLocked (MidiSysEx::makeNibbleMessage (frame.data(), (int) frame.size()), false);
    fallbackMessage = original;
    return timedOut;
}

namespace
{
    // Tells whether bytes hold a frame that passes its CRC, without handing
    // it to anyone.
    class FrameCheck : public QuorComm
    {
    public:
        static bool holdsGoodFrame (const std::vector<juce::uint8>& bytes)
        {
            FrameCheck check;
            check.parse (bytes.data(), (juce::uint16) bytes.size());
            return check.goodFrameCount > 0;
        }

        void open() override {}
        bool isOpen() override { return false; }
        void close() override {}
        bool isOutputAvailable() override { return false; }
        void setResponseReceived (juce::uint8) override {}
        void write (const juce::uint8*, juce::uint16, juce::uint8, bool, CommsSignatureVersion) override {}
    };
}

void QuorCommMidi::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (linkState != linkOpen || message.getRawDataSize() < 1 || message.getRawData()[0] != 0xF0
        || ! payloadCallback)
        return;

    bool legacyReply = false;
    {
        const juce::ScopedLock sl (lock);
        messageReceivedSinceOpen = true;
        legacyReply = fallbackMessage.has_value();
    }

    if (legacyReply)
    {
        reportStatus (fallbackReply);
        return;
    }

    const auto packed = MidiSysEx::packedDataOf (message);

    if ((int) packed.size() > MidiSysEx::maxPackedSize)
    {
        DebugLog (logSource, "received System Exclusive message of " + juce::String ((int) packed.size())
                                 + " packed bytes exceeds " + juce::String (MidiSysEx::maxPackedSize) + ", dropped");
        return;
    }

    const auto bytes = MidiSysEx::unpack (packed);

    // Only a frame that passes its CRC ends the resends; a corrupt or empty
    // reply leaves them running so a time-out still follows. They stop before
    // the payload goes out, so the engine's next frame is never caught by it.
    if (FrameCheck::holdsGoodFrame (bytes))
    {
        const juce::ScopedLock sl (lock);
        stopResendsLocked();
    }

    // Not under `lock`: the engine's callback may take locks of its own that
    // its threads hold while they call in here.
    const juce::ScopedLock pl (parseLock);
    resetParser();
    parse (bytes.data(), (juce::uint16) bytes.size());
}

void QuorCommMidi::handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double)
{
}

void QuorCommMidi::reportStatus (QuorCommStatus newStatus)
{
    // Reports of one link never interleave; `lock` is not held here.
    const juce::ScopedLock sl (statusReportLock);

    if (statusCallback)
        statusCallback (newStatus, 0);
}

void QuorCommMidi::timerCallback()
{
    if (linkState == linkClosing)
    {
        closeInternal (linkClosed);
        return;
    }

    const auto inputResult = updateDeviceList (true);
    const auto outputResult = updateDeviceList (false);

    if (outputResult != 0 && outputAvailableCallback && isOutputAvailable())
        outputAvailableCallback();

    bool opened = false;
    {
        const juce::ScopedLock sl (lock);
        const int state = linkState;

        if (state != linkOpen)
        {
            if (state == linkSearching && ! inputPorts.isEmpty() && ! outputPorts.isEmpty())
            {
                linkState = linkOpen;
                messageReceivedSinceOpen = false;
                opened = true;
                DebugLog (logSource, "open: " + getOpenPortNames (true).joinIntoString (", ")
                                         + " / " + getOpenPortNames (false).joinIntoString (", "));
            }
            else
            {
                // Still searching: a port that came and went before the link
                // opened only leaves the list. Reporting closingSuccess here would
                // tell the engine of a close while it waits for the link to open.
                return;
            }
        }
    }

    if (opened)
    {
        reportStatus (openingSuccess);
        return;
    }

    if (((inputResult | outputResult) & 0x100) != 0)
    {
        DebugLog (logSource, "an open port disappeared, closing and searching again");
        closeInternal (linkSearching);
    }
}

juce::uint16 QuorCommMidi::updateDeviceList (bool isInput)
{
    auto& held = isInput ? inputPorts : outputPorts;
    const auto system = isInput ? backend->getAvailableInputs() : backend->getAvailableOutputs();

    // Only the message thread changes the lists, so reading them here needs no lock.
    if (sameList (held, system))
        return 0;

    juce::uint16 result = 0;
    juce::ReferenceCountedArray<MidiDeviceListEntry> gone, rebuilt;

    for (int i = held.size(); --i >= 0;)
    {
        auto entry = held.getUnchecked (i);

        if (! system.contains (entry->info))
        {
            if (entry->opened)
                result |= 0x100;

            gone.add (entry);
        }
    }

    for (auto& info : system)
    {
        MidiDeviceListEntry::Ptr entry;

        for (auto* e : held)
            if (e->info == info)
                entry = e;

        if (entry == nullptr)
            entry = new MidiDeviceListEntry (info);

        if (isAccepted (info.name, acceptedPortNames))
            rebuilt.add (entry);
    }

    {
        const juce::ScopedLock sl (lock);
        held.swapWith (rebuilt);
    }

    // Ports that left the list close here, outside the lock.
    for (int i = gone.size(); --i >= 0;)
    {
        if (gone.getUnchecked (i)->opened)
            DebugLog (logSource, juce::String (isInput ? "input" : "output") + " port gone: " + gone.getUnchecked (i)->info.name);

        gone.remove (i);
    }
    rebuilt.clear();

    for (auto* entry : held)
    {
        if (entry->opened)
            continue;

        result |= 1;

        if (isInput)
        {
            if (auto port = backend->openInput (entry->info.identifier, this))
            {
                port->start();
                entry->input = std::move (port);
                entry->opened = true;
            }
        }
        else if (auto port = backend->openOutput (entry->info.identifier))
        {
            const juce::ScopedLock sl (lock);
            entry->output = std::move (port);
            entry->opened = true;
        }

        if (! entry->opened)
            DebugLog (logSource, "could not open " + juce::String (isInput ? "input" : "output")
                                     + " port " + entry->info.name + ", will try again");
    }

    return result;
}

void QuorCommMidi::closeDevice (bool isInput, int index)
{
    auto& list = isInput ? inputPorts : outputPorts;
    auto* entry = list[index].get();

    if (entry == nullptr)
        return;

    if (isInput)
    {
        if (entry->input != nullptr)
            entry->input->stop();

        entry->input.reset();
    }
    else
    {
        const juce::ScopedLock sl (lock);
        entry->output.reset();
    }

    entry->opened = false;
}

void QuorCommMidi::closeInternal (LinkState stateAfter)
{
    // Close every port, last first, inputs before outputs. Inputs close outside
    // the lock; the lists stay in place until then so writes see them go.
    for (int i = inputPorts.size(); --i >= 0;)
        closeDevice (true, i);

    for (int i = outputPorts.size(); --i >= 0;)
        closeDevice (false, i);

    {
        const juce::ScopedLock sl (lock);
        inputPorts.clear();
        outputPorts.clear();

        // A close asked for meanwhile wins over searching again; an open asked
        // for meanwhile wins over a close.
        if (stateAfter == linkSearching && linkState == linkClosing)
            stateAfter = linkClosed;

        if (stateAfter == linkClosed && linkState != linkSearching)
            stopTimer();

        if (linkState != linkSearching || stateAfter == linkSearching)
            linkState = stateAfter;
    }

    DebugLog (logSource, "closed");
    reportStatus (closingSuccess);
}

juce::StringArray QuorCommMidi::getOpenPortNames (bool isInput) const
{
    const juce::ScopedLock sl (lock);
    juce::StringArray names;

    for (auto* entry : (isInput ? inputPorts : outputPorts))
        if (entry->opened)
            names.add (entry->info.name);

    return names;
}
