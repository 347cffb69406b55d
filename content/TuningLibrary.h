#pragma once

#include "content/ChildListWrapper.h"

// The built-in catalogue of scales and drum tunings ("TuningLibrary" under
// the run-time root): one "TuningList" per category, each holding
// "TuningEntry" trees. Filled once at start-up by import() from the embedded
// list; everyone else only reads it.
class TuningLibrary : public ChildListWrapper
{
public:
    inline static const juce::Identifier TuningLibraryId { "TuningLibrary" };

    inline static const juce::String PercussionCategoryString { "percussion" };
    inline static const juce::String TonalCategoryString { "tonal" };

    TuningLibrary();
    ~TuningLibrary() override;

    // Appends a copy of every tuning list of `source` (a "TuningLibrary" tree
    // or a tree holding one), in order.
    void import (juce::ValueTree source);

    // The library's own entry (shared, not copied), matched exactly on
    // category and name; an invalid tree when there is none.
    juce::ValueTree getTuningEntry (const juce::String& category, const juce::String& name) const;

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (TuningLibrary)
};
