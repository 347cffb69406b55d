#pragma once

#include "content/ChildListWrapper.h"

#include <vector>

// The seeker slots of a preset or song part, in significant order.
class SeekerList : public ChildListWrapper
{
public:
    inline static const juce::Identifier SeekerListId { "SeekerList" };

    SeekerList();
    ~SeekerList() override;

    // A new detached, empty list.
    static juce::ValueTree create();

    // Children of any type are visited; stops after the first false.
    void forEachSeeker (const std::function<bool (juce::ValueTree)>& visit) const;

    // The "seekerData" of every entry, empty texts included, in child order.
    std::vector<juce::String> getRawSeekerList() const;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (SeekerList)
};
