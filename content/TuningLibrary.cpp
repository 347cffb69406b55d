#include "content/TuningLibrary.h"

#include "content/TuningEntry.h"
#include "content/TuningList.h"
#include "foundation/ValueTreeHelpers.h"

TuningLibrary::TuningLibrary()
    : ChildListWrapper (TuningLibraryId)
{
}

TuningLibrary::~TuningLibrary() = default;

void TuningLibrary::initValueTree() {}

void TuningLibrary::import (juce::ValueTree source)
{
    TuningLibrary from;
    from.wrap (source);

    // Every child is visited: one that holds no list is skipped, not an end.
    from.forEachChild ([this] (juce::ValueTree child)
    {
        TuningList list;
        list.wrap (child.createCopy());
        if (list.isWrapping())
            valueTree.appendChild (list.getValueTree(), nullptr);
        return true;
    });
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
