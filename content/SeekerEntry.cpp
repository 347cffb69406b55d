#include "content/SeekerEntry.h"

SeekerEntry::SeekerEntry()
    : ValueTreeWrapper (SeekerId)
{
}

SeekerEntry::~SeekerEntry() = default;

juce::ValueTree SeekerEntry::create()
{
    SeekerEntry entry;
    entry.init ({}, true);
    return entry.getValueTree();
}

void SeekerEntry::initValueTree()
{
    setValue<juce::String> (defaultPartSeekerString, SeekerDataPropertyId, true);
    setValue<juce::String> ({}, SeekerUuidPropertyId, true);
}

void SeekerEntry::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (id == UuidPropertyId)
        dispatchValue (onUuidChange, tree, id);
    else if (id == SeekerDataPropertyId)
        dispatchValue (onSeekerDataChange, tree, id);
    else if (id == SeekerUuidPropertyId)
        dispatchValue (onSeekerUuidChange, tree, id);
}
