#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// The MIDI content slot of a loop; nothing fills it yet.
class MidiSequenceEntry : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier MidiSequenceId { "MidiSequenceEntry" };
    inline static const juce::Identifier NamePropertyId { "name" };
    inline static const juce::Identifier MidiSequencePropertyId { "midiSequenceData" };

    MidiSequenceEntry();
    ~MidiSequenceEntry() override;

    std::function<void (juce::String)> onNameChange;
    std::function<void (juce::String)> onMidiSequenceDataChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MidiSequenceEntry)
};
