#pragma once

#include "content/ChildListWrapper.h"

// The fixed bank of twelve pattern slots of a preset or song part. A slot's
// position is its identity; a short bank read from a file is topped up when
// adopted, a long one is never trimmed.
class PatternList : public ChildListWrapper
{
public:
    inline static const juce::Identifier PatternListId { "PatternList" };
    static constexpr int numSlots = 12;

    // Named for a pattern library that does not exist yet; nothing reads or
    // writes them.
    inline static const juce::Identifier PatternLibraryId { "PatternLibrary" };
    inline static const juce::Identifier PatternLibraryLocationPropertyId { "location" };
    inline static const juce::Identifier PatternLibraryListId { "PatternLibraryList" };
    inline static const juce::Identifier PatternLibraryCategoryPropertyId { "category" };
    inline static const juce::String PercussionCategoryString { "percussion" };
    inline static const juce::String TonalCategoryString { "tonal" };
    inline static const juce::String PatternFileExtension { ".pattern" };

    PatternList();
    ~PatternList() override;

    // A new detached bank of twelve empty slots.
    static juce::ValueTree create();

protected:
    void initValueTree() override;

    // Counts children of any type and appends empty slots up to twelve.
    void processValueTree() override;

private:
    void appendEmptySlots (int count);

    JUCE_DECLARE_NON_COPYABLE (PatternList)
};
