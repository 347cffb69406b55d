#include "content/TuningLibrary.h"

#include "content/TuningEntry.h"
#include "content/TuningList.h"
#include "foundation/ValueTreeHelpers.h"

TuningLibrary::TuningLibrary()
    : ValueTreeWrapper (TuningLibraryId)
{
}

TuningLibrary::~TuningLibrary() = default;

void TuningLibrary::initValueTree() {}

void TuningLibrary::import (juce::ValueTree source)
{
    TuningLibrary from;
    from.wrap (source);

    // Every child is visited: one that holds no list is skipped, not an end.
    // The count is taken first, so importing the library into itself ends.
    const auto sourceTree = from.getValueTree();
    const int count = sourceTree.getNumChildren();
    for (int i = 0; i < count; ++i)
    {
        TuningList list;
        list.wrap (sourceTree.getChild (i).createCopy());
        if (list.isWrapping())
            valueTree.appendChild (list.getValueTree(), nullptr);
    }
}

juce::ValueTree TuningLibrary::getTuningEntry (const juce::String& category, const juce::String& name) const
{
    const auto list = ValueTreeHelpers::findChild (valueTree, [&category] (juce::ValueTree child)
    {
        return readValue<juce::String> (child, TuningList::CategoryPropertyId) == category;
    });

    return ValueTreeHelpers::findChild (list, [&name] (juce::ValueTree child)
    {
        TuningEntry entry;
        entry.wrap (child);
        return readValue<juce::String> (entry.getValueTree(), TuningEntry::NamePropertyId) == name;
    });
}

void TuningLibrary::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == valueTree && onChildAdded)
        onChildAdded (child);
}

void TuningLibrary::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == valueTree && onChildRemoved)
        onChildRemoved (child);
}

void TuningLibrary::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent == valueTree && onChildOrderChanged)
        onChildOrderChanged (oldIndex, newIndex);
}
