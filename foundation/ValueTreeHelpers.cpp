#include "foundation/ValueTreeHelpers.h"

#include "foundation/DebugLog.h"
#include "foundation/EntryName.h"

#include <juce_events/juce_events.h>

namespace ValueTreeHelpers
{
    void callOnMessageThread (std::function<void()> f)
    {
        if (! f)
        {
            // Calling an empty function would throw on whichever thread runs it.
            DebugLog ("ValueTreeHelpers", "callOnMessageThread called with an empty function");
            return;
        }

        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        {
            f();
            return;
        }

        // Refused without a message manager or once quitting has begun.
        if (! juce::MessageManager::callAsync (std::move (f)))
            DebugLog ("ValueTreeHelpers", "callOnMessageThread: the message loop is gone, call dropped");
    }

    juce::ValueTree findChild (juce::ValueTree tree, std::function<bool (juce::ValueTree)> predicate)
    {
        if (! tree.isValid() || ! predicate)
            return {};

        for (auto child : tree)
            if (predicate (child))
                return child;

        return {};
    }

    juce::ValueTree getTypeFromRoot (juce::ValueTree tree, juce::Identifier type)
    {
        if (! tree.isValid())
            return {};

        auto root = tree.getParent();
        if (! root.isValid())
            return {};

        for (auto up = root.getParent(); up.isValid(); up = up.getParent())
            root = up;

        return root.getChildWithName (type);
    }

    bool comparePropertiesUnOrdered (juce::ValueTree lhs, juce::ValueTree rhs,
                                     LogCompareFailures, StopAtFirstFailure stop)
    {
        bool result = true;

        for (int i = 0; i < lhs.getNumProperties(); ++i)
        {
            const auto id = lhs.getPropertyName (i);
            const auto* right = rhs.getPropertyPointer (id);

            // var equality converts the right value to the left one's type.
            if (right == nullptr || ! (lhs.getProperty (id) == *right))
            {
                result = false;
                if (stop == StopAtFirstMismatch)
                    return false;
            }
        }

        return result;
    }
}

juce::String getNextAvailableName (juce::String name, int maxLength, std::function<bool (juce::String)> exists, int maxBytes)
{
    if (! exists)
        return name;

    auto candidate = name;

    for (int n = 1; n < 10000; ++n)
    {
        if (! exists (candidate))
            return candidate;

        const auto suffix = " (" + juce::String (n) + ")";

        // Always cut from the given name, never from the previous candidate;
        // a cut leaves no blank before the suffix.
        candidate = (EntryName::cut (name, juce::jmax (0, maxLength - suffix.length()),
                                     juce::jmax (0, maxBytes - suffix.length())) + suffix).trimStart();
    }

    return {};
}
