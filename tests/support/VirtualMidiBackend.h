#pragma once

#include "platform/MidiPortBackend.h"

#include <functional>
#include <memory>
#include <vector>

// In-process MIDI ports for tests. A test adds and removes input and output
// ports; a device connects an output (what the link sends) to an input (where
// the device answers). Everything the device does runs on its own thread, so
// the link's input callback is called on a real other thread.
class VirtualMidiBackend : public MidiPortBackend
{
public:
    struct SentMessage
    {
        juce::String outputIdentifier;
        juce::MidiMessage message;
        double timeMs = 0;   // juce::Time::getMillisecondCounterHiRes at the send
    };

    struct DevicePorts
    {
        juce::String input, output;   // identifiers
    };

    // Runs on the device thread for every message sent to a connected output;
    // the messages it returns go back on the connected input.
    using Responder = std::function<std::vector<juce::MidiMessage> (const juce::MidiMessage& received)>;

    VirtualMidiBackend();
    ~VirtualMidiBackend() override;

    juce::String addInput (const juce::String& name);
    juce::String addOutput (const juce::String& name);

    // The port leaves the system's list; an opened input stops delivering and
    // sends to an opened output are lost, as when a device is switched off.
    void removePort (const juce::String& identifier);

    // An input and an output of this name, connected, with a responder.
    DevicePorts addDevice (const juce::String& name, Responder responder = {});
    void removeDevice (const DevicePorts& ports);

    void connect (const juce::String& outputIdentifier, const juce::String& inputIdentifier, Responder responder);
    void setResponder (const juce::String& outputIdentifier, Responder responder);

    // Queues a message that the device thread delivers on this input.
    void sendFromDevice (const juce::String& inputIdentifier, const juce::MidiMessage& message);

    // Makes the next openInput or openOutput of this identifier fail.
    void failNextOpen (const juce::String& identifier);

    std::vector<SentMessage> getSentMessages() const;
    int getNumSentMessages() const;
    void clearSentMessages();

    // Inputs currently opened and started.
    int getNumStartedInputs() const;

    // MidiPortBackend
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<InputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) override;

    // State shared with the opened ports, which may outlive the backend.
    struct Shared;

private:
    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (VirtualMidiBackend)
};
