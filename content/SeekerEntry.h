#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// One seeker slot of a part: a device seeker record as Base64 text with the
// UUID of its target.
class SeekerEntry : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier SeekerId { "SeekerEntry" };
    inline static const juce::Identifier SeekerDataPropertyId { "seekerData" };
    inline static const juce::Identifier SeekerUuidPropertyId { "seekerUuid" };
    inline static const juce::Identifier UuidPropertyId { "uuid" };

    inline static const juce::String defaultPartSeekerString {};

    SeekerEntry();
    ~SeekerEntry() override;

    // A new detached entry holding the defaults; the maker sets its data.
    static juce::ValueTree create();

    std::function<void (juce::String)> onUuidChange;
    std::function<void (juce::String)> onSeekerDataChange;
    std::function<void (juce::String)> onSeekerUuidChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (SeekerEntry)
};
