#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// One of the twelve pattern slots of a preset or song part. Nothing in the
// application fills a slot; stored slots travel unchanged in the files.
class PatternEntry : public ValueTreeWrapper
{
public:
    inline static const juce::Identifier PatternId { "PatternEntry" };
    inline static const juce::Identifier NamePropertyId { "name" };
    inline static const juce::Identifier PatternDataPropertyId { "patternData" };
    inline static const juce::Identifier PatternDurationPropertyId { "patternDuration" };

    PatternEntry();
    ~PatternEntry() override;

    // A new detached slot holding the texts, a duration of 0 and a tonal
    // tuning.
    static juce::ValueTree create (const juce::String& name, const juce::String& patternData);

    std::function<void (juce::String)> onNameChange;
    std::function<void (juce::String)> onPatternDataChange;
    std::function<void (int)> onPatternDurationChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (PatternEntry)
};
