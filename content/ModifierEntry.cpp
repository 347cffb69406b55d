#include "content/ModifierEntry.h"

#include "content/ContentUuids.h"

ModifierEntry::ModifierEntry()
    : ValueTreeWrapper (ModifierId)
{
}

ModifierEntry::~ModifierEntry() = default;

juce::ValueTree ModifierEntry::create()
{
    ModifierEntry entry;
    entry.init ({}, true);
    return entry.getValueTree();
}

bool ModifierEntry::isActive (const juce::ValueTree& entry)
{
    // Read through the wrapper, so a foreign child stands for its own first
    // entry, or for an entry without properties.
    ModifierEntry wrapper;
    wrapper.wrap (entry);
    return readValue<juce::String> (wrapper.getValueTree(), ModifierUuidPropertyId) != NoneModifierUuid;
}

void ModifierEntry::initValueTree()
{
    setValue<int> (0, ChainIndexPropertyId, true);
    setValue<int> (0, PrioIndexPropertyId, true);
    setValue<juce::String> (defaultPartModifierString, ModifierDataPropertyId, true);
    setValue<juce::String> ({}, ModifierUuidPropertyId, true);
    setValue<juce::String> ({}, GestureUuidPropertyId, true);
}

void ModifierEntry::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (id == UuidPropertyId)
        dispatchValue (onUuidChange, tree, id);
    else if (id == ChainIndexPropertyId)
        dispatchValue (onChainIndexChange, tree, id);
    else if (id == PrioIndexPropertyId)
        dispatchValue (onPrioIndexChange, tree, id);
    else if (id == ModifierDataPropertyId)
        dispatchValue (onModifierDataChange, tree, id);
    else if (id == GestureUuidPropertyId)
        dispatchValue (onGestureUuidChange, tree, id);
    else if (id == ModifierUuidPropertyId)
        dispatchValue (onModifierUuidChange, tree, id);
}
