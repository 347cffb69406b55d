#pragma once

#include "platform/MidiPortBackend.h"

// One accepted MIDI port of the MIDI link: an input entry uses only `input`,
// an output entry only `output`.
class MidiDeviceListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

    explicit MidiDeviceListEntry (const juce::MidiDeviceInfo& deviceInfo) : info (deviceInfo) {}

    // Members are destroyed in reverse order: the output closes before the input.
    juce::MidiDeviceInfo info;
    std::unique_ptr<MidiPortBackend::InputPort> input;
    std::unique_ptr<MidiPortBackend::OutputPort> output;
    bool opened = false;

    JUCE_DECLARE_NON_COPYABLE (MidiDeviceListEntry)
};
