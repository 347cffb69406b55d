#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>
#include <vector>

// Base of the wrappers over list trees (modifier, seeker and pattern lists,
// the libraries): forwards additions, removals and reorderings of the
// wrapped tree's own children, never of deeper descendants.
class ChildListWrapper : public ValueTreeWrapper
{
public:
    ~ChildListWrapper() override;

    std::function<void (juce::ValueTree)> onChildAdded;
    std::function<void (juce::ValueTree)> onChildRemoved;
    std::function<void (int oldIndex, int newIndex)> onChildOrderChanged;

    // A reordering of many children at once (reorderChildren, which sorts
    // use): one call when it is done, given for every new index the index the
    // child had before. A wrapper that sets it hears none of the single
    // moves of that reordering through onChildOrderChanged.
    std::function<void (const std::vector<int>& previousIndexOf)> onChildrenReordered;

    // Puts the children of `list` into the order given (for every new index
    // the child's current index; a permutation of 0 .. n-1), moving as few
    // children as it can: those outside the longest run already in order.
    // Plain listeners hear each move; wrappers with onChildrenReordered hear
    // the whole reordering once. Nothing is announced when nothing moves.
    // Message thread only.
    static void reorderChildren (juce::ValueTree list, const std::vector<int>& previousIndexOf);

protected:
    explicit ChildListWrapper (const juce::Identifier& type);

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    // Calls `visit` with the child at each index up to the count read once at
    // the start (an invalid tree for one lost meanwhile); stops after the
    // first false.
    void forEachChild (const std::function<bool (juce::ValueTree)>& visit) const;

private:
    struct Reordering;

    JUCE_DECLARE_NON_COPYABLE (ChildListWrapper)
};
