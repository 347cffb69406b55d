#pragma once

#include "content/ChildListWrapper.h"

#include <functional>

// One category of the tuning library ("TuningList"): its "TuningEntry"
// children and whether a key is chosen for them.
class TuningList : public ChildListWrapper
{
public:
    inline static const juce::Identifier TuningListId { "TuningList" };
    inline static const juce::Identifier CategoryPropertyId { "category" };
    inline static const juce::Identifier KeySelectionPropertyId { "keySelection" };

    TuningList();
    ~TuningList() override;

    // Changes of the list's own tree only; child changes come through the base.
    std::function<void (juce::String)> onCategoryChange;
    std::function<void (bool)> onKeySelectionChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (TuningList)
};
