#include "content/SeekerList.h"

#include "content/SeekerEntry.h"

SeekerList::SeekerList()
    : ChildListWrapper (SeekerListId)
{
}

SeekerList::~SeekerList() = default;

juce::ValueTree SeekerList::create()
{
    SeekerList list;
    list.init ({}, true);
    return list.getValueTree();
}

void SeekerList::initValueTree() {}

void SeekerList::forEachSeeker (const std::function<bool (juce::ValueTree)>& visit) const
{
    forEachChild (visit);
}

std::vector<juce::String> SeekerList::getRawSeekerList() const
{
    std::vector<juce::String> texts;
    forEachSeeker ([&texts] (juce::ValueTree child)
    {
        SeekerEntry entry;
        entry.wrap (child);
        texts.push_back (readValue<juce::String> (entry.getValueTree(), SeekerEntry::SeekerDataPropertyId));
        return true;
    });
    return texts;
}
