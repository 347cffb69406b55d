#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <limits>

namespace ValueTreeHelpers
{
    // Runs `f` at once on the message thread; from any other thread posts it
    // and returns without waiting.
    void callOnMessageThread (std::function<void()> f);

    // First child of `tree`, in child order, that satisfies `predicate`.
    juce::ValueTree findChild (juce::ValueTree tree, std::function<bool (juce::ValueTree)> predicate);

    // First child of type `type` of the root above `tree`. Invalid when `tree`
    // is itself a root: it has nothing above it to reach a sibling through.
    juce::ValueTree getTypeFromRoot (juce::ValueTree tree, juce::Identifier type);

    // The comparison writes no log line either way.
    enum LogCompareFailures
    {
        DontLogCompareFailures = 0,
        LogCompareFailuresToLog = 1
    };

    enum StopAtFirstFailure
    {
        CompareEveryProperty = 0,
        StopAtFirstMismatch = 1
    };

    // True when every property of `lhs` is in `rhs` with an equal value
    // (juce::var equality, so int 1 equals "1"). One-sided: properties only
    // `rhs` has, and all children, are ignored.
    bool comparePropertiesUnOrdered (juce::ValueTree lhs, juce::ValueTree rhs,
                                     LogCompareFailures log = DontLogCompareFailures,
                                     StopAtFirstFailure stop = CompareEveryProperty);
}

// `name` when it is free, else the first free "name (N)" within `maxLength`
// characters and `maxBytes` UTF-8 bytes, the name cut by EntryName::cut;
// empty text when none of the 9999 tried names is free.
juce::String getNextAvailableName (juce::String name, int maxLength, std::function<bool (juce::String)> exists,
                                   int maxBytes = std::numeric_limits<int>::max());
