#include "content/EntryFileNames.h"

#include "content/ChildListWrapper.h"

#include "foundation/DebugLog.h"
#include "foundation/DirectoryContentMonitor.h"
#include "foundation/SafeFileOperations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{
    juce::String uuidOf (const juce::ValueTree& entry)
    {
        return entry[DirectoryContentMonitor::CacheUuidPropertyId].toString();
    }
}

EntryFileNames::EntryFileNames (juce::String source, juce::String fileExtension)
    : logSource (std::move (source)), extension (std::move (fileExtension))
{
}

const juce::Identifier& EntryFileNames::namePropertyId()
{
    static const juce::Identifier id ("name");
    return id;
}

void EntryFileNames::sortByName (juce::ValueTree list)
{
    const int n = list.getNumChildren();

    // The names as stored (a copy only counts a reference). UTF-8 bytes
    // order like the characters' codes, so they compare as plain bytes.
    std::vector<juce::String> names;
    names.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
        names.push_back (list.getChild (i)[namePropertyId()].toString());

    auto byName = [&names] (int a, int b)
    {
        return std::strcmp (names[(size_t) a].toRawUTF8(), names[(size_t) b].toRawUTF8()) < 0;
    };

    // Usually a sorted list with a few entries appended or one renamed: a
    // few runs already in order. Runs are merged pairwise, a pass over the
    // list per halving of their number. Stable, so entries of one name keep
    // their order and need not move.
    std::vector<int> runBounds { 0 };
    for (int i = 1; i < n; ++i)
        if (byName (i, i - 1))
            runBounds.push_back (i);
    if (runBounds.size() == 1)
        return;
    runBounds.push_back (n);

    std::vector<int> previousIndexOf ((size_t) n), merged ((size_t) n);
    std::iota (previousIndexOf.begin(), previousIndexOf.end(), 0);
    while (runBounds.size() > 2)
    {
        std::vector<int> mergedBounds { 0 };
        for (size_t r = 0; r + 1 < runBounds.size(); r += 2)
        {
            const auto first = previousIndexOf.begin();
            const int a = runBounds[r], b = runBounds[r + 1], c = r + 2 < runBounds.size() ? runBounds[r + 2] : b;
            std::merge (first + a, first + b, first + b, first + c, merged.begin() + a, byName);
            mergedBounds.push_back (c);
        }
        previousIndexOf.swap (merged);
        runBounds.swap (mergedBounds);
    }

    ChildListWrapper::reorderChildren (list, previousIndexOf);
}

int EntryFileNames::SortPace::waitMs() const
{
    return juce::jlimit (1, 250, (int) std::ceil (4.0 * lastSortMs));
}

void EntryFileNames::SortPace::sort (juce::ValueTree list)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    sortByName (list);
    lastSortMs = juce::Time::getMillisecondCounterHiRes() - start;
}

void EntryFileNames::dropCopiedUuid (juce::ValueTree entry) const
{
    if (acceptedNames.count (uuidOf (entry)) > 0)
        entry.removeProperty (DirectoryContentMonitor::CacheUuidPropertyId, nullptr);
}

void EntryFileNames::remember (const juce::ValueTree& entry)
{
    if (const auto uuid = uuidOf (entry); uuid.isNotEmpty())
        acceptedNames[uuid] = entry[namePropertyId()].toString();
}

void EntryFileNames::forget (const juce::ValueTree& entry)
{
    acceptedNames.erase (uuidOf (entry));
}

juce::String EntryFileNames::fileNameOf (const juce::ValueTree& entry) const
{
    return entry[namePropertyId()].toString() + extension;
}

bool EntryFileNames::acceptRename (juce::ValueTree entry, juce::ValueTree::Listener* listener)
{
    const auto found = acceptedNames.find (uuidOf (entry));

    // Without a file there is nothing to keep in step.
    if (found == acceptedNames.end())
        return true;

    const auto name = entry[namePropertyId()].toString();

    if (name == found->second)
        return true;

    juce::String reason;

    if (! SafeFileOperations::isPlainFileName (name + extension))
        reason = "it cannot be a file name";

    if (const auto list = entry.getParent(); reason.isEmpty() && list.isValid())
    {
        for (const auto& other : list)
        {
            if (other != entry && other[namePropertyId()].toString() == name)
            {
                reason = "another entry has that name";
                break;
            }
        }
    }

    if (reason.isEmpty())
    {
        found->second = name;
        return true;
    }

    DebugLog (logSource, "Refused to rename \"" + found->second + "\" to \"" + name + "\": " + reason);
    entry.setPropertyExcludingListener (listener, namePropertyId(), found->second, nullptr);
    return false;
}

void EntryFileNames::reportNotSaved (const juce::ValueTree& entry) const
{
    if (entry.hasProperty (DirectoryContentMonitor::CacheUuidPropertyId))
        return;

    DebugLog (logSource, "\"" + entry[namePropertyId()].toString() + "\" is not saved: \"" + fileNameOf (entry)
                             + "\" cannot be a file name or belongs to another entry");
}
