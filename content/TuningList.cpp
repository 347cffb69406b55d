#include "content/TuningList.h"

TuningList::TuningList()
    : ChildListWrapper (TuningListId)
{
}

TuningList::~TuningList() = default;

void TuningList::initValueTree()
{
    setValue<juce::String> ({}, CategoryPropertyId, true);
    setValue<bool> (false, KeySelectionPropertyId, true);
}

void TuningList::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree != valueTree)
        return;

    if (id == CategoryPropertyId)
        dispatchValue (onCategoryChange, tree, id);
    else if (id == KeySelectionPropertyId)
        dispatchValue (onKeySelectionChange, tree, id);
}
