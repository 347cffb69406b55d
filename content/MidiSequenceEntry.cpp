#include "content/MidiSequenceEntry.h"

MidiSequenceEntry::MidiSequenceEntry()
    : ValueTreeWrapper (MidiSequenceId)
{
}

MidiSequenceEntry::~MidiSequenceEntry() = default;

void MidiSequenceEntry::initValueTree()
{
    setValue<juce::String> ({}, NamePropertyId, true);
    setValue<juce::String> ({}, MidiSequencePropertyId, true);
}

void MidiSequenceEntry::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    if (id == NamePropertyId)
        dispatchValue (onNameChange, tree, id);
    else if (id == MidiSequencePropertyId)
        dispatchValue (onMidiSequenceDataChange, tree, id);
}
