#include "content/ChildListWrapper.h"

ChildListWrapper::ChildListWrapper (const juce::Identifier& type)
    : ValueTreeWrapper (type)
{
}

ChildListWrapper::~ChildListWrapper() = default;

void ChildListWrapper::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == valueTree && onChildAdded)
        onChildAdded (child);
}

void ChildListWrapper::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == valueTree && onChildRemoved)
        onChildRemoved (child);
}

void ChildListWrapper::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent == valueTree && onChildOrderChanged)
        onChildOrderChanged (oldIndex, newIndex);
}

void ChildListWrapper::forEachChild (const std::function<bool (juce::ValueTree)>& visit) const
{
    // The count is taken once, so a visitor that adds children does not
    // make the walk run on.
    const int count = valueTree.getNumChildren();

    for (int i = 0; i < count; ++i)
        if (! visit (valueTree.getChild (i)))
            return;
}
