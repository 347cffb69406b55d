#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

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
    JUCE_DECLARE_NON_COPYABLE (ChildListWrapper)
};
