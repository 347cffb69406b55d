#pragma once

#include "platform/MidiPortBackend.h"

// MIDI ports through JUCE's MidiInput and MidiOutput (the ALSA sequencer on
// Linux). Without a sequencer device the port lists are empty and nothing opens.
class JuceMidiPortBackend : public MidiPortBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;

    std::unique_ptr<InputPort> openInput (const juce::String& identifier,
                                          juce::MidiInputCallback* callback) override;
    std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) override;
};
