#include "content/TuningList.h"

TuningList::TuningList()
    : ValueTreeWrapper (TuningListId)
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

void TuningList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == valueTree && onChildAdded)
        onChildAdded (child);
}

void TuningList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == valueTree && onChildRemoved)
        onChildRemoved (child);
}

void TuningList::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent == valueTree && onChildOrderChanged)
        onChildOrderChanged (oldIndex, newIndex);
}
