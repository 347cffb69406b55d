#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// One category of the tuning library ("TuningList"): its "TuningEntry"
// children and whether a key is chosen for them.
class TuningList : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier TuningListId { "TuningList" };
    inline static const juce::Identifier CategoryPropertyId { "category" };
    inline static const juce::Identifier KeySelectionPropertyId { "keySelection" };

    TuningList();
    ~TuningList() override;

    // Changes of the list's own tree only.
    std::function<void (juce::String)> onCategoryChange;
    std::function<void (bool)> onKeySelectionChange;
    std::function<void (juce::ValueTree)> onChildAdded;
    std::function<void (juce::ValueTree)> onChildRemoved;
    std::function<void (int, int)> onChildOrderChanged;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (TuningList)
};
