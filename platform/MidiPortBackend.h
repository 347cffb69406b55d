#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// The system's MIDI ports as the MIDI link sees them: lists of input and output
// ports and a way to open one by its identifier. The application uses JUCE's
// MIDI classes; tests use virtual ports.
class MidiPortBackend
{
public:
    // An opened input port. Once stop() has returned, or the port is destroyed,
    // its callback is not called again and no call of it is still running.
    class InputPort
    {
    public:
        virtual ~InputPort() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    class OutputPort
    {
    public:
        virtual ~OutputPort() = default;
        virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    };

    virtual ~MidiPortBackend() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    // Null when the port is gone or cannot be opened. The callback receives
    // complete messages on the backend's own input thread; `source` may be null.
    virtual std::unique_ptr<InputPort> openInput (const juce::String& identifier,
                                                  juce::MidiInputCallback* callback) = 0;
    virtual std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) = 0;
};
