#pragma once

#include <juce_core/juce_core.h>

#include <set>

// Lists stored as one text cut at commas (note lists, tag lists). There are
// no quote characters.
namespace CommaList
{
    // Every piece between commas, untrimmed, empty ones kept; an empty text
    // has no pieces.
    juce::StringArray split (const juce::String& text);

    // The trimmed pieces as a set, so duplicates collapse; a text ending in a
    // comma adds the empty tag. Ordered case-sensitively by code point.
    std::set<juce::String> toTagSet (const juce::String& text);
}
