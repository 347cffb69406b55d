#include "content/PatternList.h"

#include "content/PatternEntry.h"

PatternList::PatternList()
    : ChildListWrapper (PatternListId)
{
}

PatternList::~PatternList() = default;

juce::ValueTree PatternList::create()
{
    PatternList list;
    list.init ({}, true);
    return list.getValueTree();
}

void PatternList::initValueTree()
{
    appendEmptySlots (numSlots);
}

void PatternList::processValueTree()
{
    appendEmptySlots (numSlots - valueTree.getNumChildren());
}

void PatternList::appendEmptySlots (int count)
{
    for (int i = 0; i < count; ++i)
        valueTree.appendChild (PatternEntry::create ({}, {}), nullptr);
}
