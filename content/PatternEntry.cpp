#include "content/PatternEntry.h"

#include "content/TuningEntry.h"

PatternEntry::PatternEntry()
    : ValueTreeWrapper (PatternId)
{
}

PatternEntry::~PatternEntry() = default;

juce::ValueTree PatternEntry::create (const juce::String& name, const juce::String& patternData)
{
    PatternEntry entry;
    entry.init ({}, true);
    entry.setValue<juce::String> (name, NamePropertyId, true);
    entry.setValue<juce::String> (patternData, PatternDataPropertyId, true);
    entry.setValue<int> (0, PatternDurationPropertyId, true);
    return entry.getValueTree();
}

void PatternEntry::initValueTree()
{
    setValue<juce::String> ({}, NamePropertyId, true);
    valueTree.appendChild (TuningEntry::create (TuningEntry::TonalTypeString), nullptr);
}

void PatternEntry::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    // Only the slot's own properties: its tuning has callbacks of its own.
    if (tree != valueTree)
        return;

    if (id == NamePropertyId)
        dispatchValue (onNameChange, tree, id);
    else if (id == PatternDataPropertyId)
        dispatchValue (onPatternDataChange, tree, id);
    else if (id == PatternDurationPropertyId)
        dispatchValue (onPatternDurationChange, tree, id);
}
