#pragma once

#include "link/MidiDeviceListEntry.h"
#include "link/QuorComm.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <optional>

// The link over MIDI ports: each frame travels as one System Exclusive message
// holding the frame packed into 7-bit bytes (with a 0x00 marker for version 2).
// Every 1500 ms it looks for ports whose names start with one of
// acceptedPortNames and opens them; it is open once it holds an input and an
// output. A sent message is resent every 1000 ms until a good frame comes
// back; after maxResends a device that has said nothing since the link opened
// is tried with the legacy nibble form, and any answer to that is reported as
// fallbackReply.
//
// Threads: the engine calls open, close, write, reset and setResponseReceived;
// the port and resend timers run on the message thread; the backend's input
// thread delivers messages. Create and destroy it on the message thread.
class QuorCommMidi : public QuorComm,
                     public juce::MidiInputCallback,
                     private juce::Timer
{
public:
    enum LinkState : int
    {
        linkClosed    = 0,
        linkClosing   = 1,
        linkOpen      = 2,
        linkSearching = 3
    };

    // Without a backend the link uses the system's MIDI ports.
    explicit QuorCommMidi (std::shared_ptr<MidiPortBackend> backend = nullptr);
    ~QuorCommMidi() override;

    void open() override;
    bool isOpen() override;
    void close() override;
    void reset() override;
    bool isOutputAvailable() override;
    void setResponseReceived (juce::uint8 sequenceNumber) override;
    void write (const juce::uint8* payload, juce::uint16 length, juce::uint8 sequenceNumber,
                bool expectResponse, CommsSignatureVersion version) override;

    // Sends at once on every open output and starts (or continues) the resends.
    void sendMidiMessage (const juce::MidiMessage& message);

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* data,
                                    int numBytesSoFar, double timestamp) override;

    // Refreshes one port list. Bit 8: an opened port disappeared; low byte 1:
    // at least one port was opened or tried. Message thread only.
    juce::uint16 updateDeviceList (bool isInput);

    int getLinkState() const noexcept { return linkState.load(); }
    juce::StringArray getOpenPortNames (bool isInput) const;

    int maxResends = 5;

    // Timer intervals; set before open().
    int portScanIntervalMs = 1500;
    int resendIntervalMs = 1000;

    // Set before open(); read by the port timer.
    juce::StringArray acceptedPortNames;

    std::atomic<int> linkState { linkClosed };

private:
    // The one resend timer: restarted for each message, never destroyed while
    // the link lives, so no callback can run on a freed timer. Its callback
    // stops it under the link's lock: stopping it here could cancel a restart
    // for a newer message made between the framework's dispatch and this call.
    class Timeout : public juce::Timer
    {
    public:
        ~Timeout() override { stopTimer(); }
        void timerCallback() override
        {
            if (callback)
                callback();
        }

        std::function<void()> callback;
    };

    void timerCallback() override;
    void resendTimerFired();
    // True when the message ran out of resends and a time-out is to be reported.
    bool sendMessageLocked (const juce::MidiMessage& message, bool isResend);
    void resetLocked();
    void stopResendsLocked();
    void closeDevice (bool isInput, int index);
    void closeInternal (LinkState stateAfter);
    void reportStatus (QuorCommStatus newStatus);

    std::shared_ptr<MidiPortBackend> backend;

    // Guards the resend state, the port lists' membership and state changes.
    // Never held while an input port is destroyed (that waits for a delivery
    // which may be waiting for this lock) nor across the engine's callbacks.
    juce::CriticalSection lock;
    // Serialise the status reports, and the parser with its payload callback.
    juce::CriticalSection statusReportLock, parseLock;

    Timeout resendTimeout;
    std::optional<juce::MidiMessage> resendMessage;   // the message the resend timer holds
    double resendArmedAtMs = 0;
    std::atomic<int> resendCount { 0 };

    juce::ReferenceCountedArray<MidiDeviceListEntry> inputPorts;
    juce::ReferenceCountedArray<MidiDeviceListEntry> outputPorts;

    std::optional<juce::MidiMessage> fallbackMessage;

    // Only a device that has said nothing since the link opened is taken for
    // a legacy one; a lost answer from a talking device is not enough.
    bool messageReceivedSinceOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorCommMidi)
};
