#include "content/EntryFileNames.h"

#include "content/ChildListWrapper.h"

#include "foundation/DebugLog.h"
#include "foundation/DirectoryContentMonitor.h"
#include "foundation/SafeFileOperations.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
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

int EntryFileNames::Sorter::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return first[namePropertyId()].toString().compare (second[namePropertyId()].toString());
}

void EntryFileNames::sortByName (juce::ValueTree list)
{
    const int n = list.getNumChildren();

    // UTF-8 bytes order like the characters' codes, so the names are read
    // once and compared as plain bytes.
    std::vector<std::string> names;
    names.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
        names.push_back (list.getChild (i)[namePropertyId()].toString().toStdString());

    // Usually a sorted list with a few entries appended: only the tail is
    // sorted, then merged with the rest. Stable, so entries of one name keep
    // their order and need not move.
    const auto sortedPart = (int) (std::is_sorted_until (names.begin(), names.end()) - names.begin());
    if (sortedPart == n)
        return;

    auto byName = [&names] (int a, int b) { return names[(size_t) a] < names[(size_t) b]; };
    std::vector<int> head ((size_t) sortedPart), tail ((size_t) (n - sortedPart));
    std::iota (head.begin(), head.end(), 0);
    std::iota (tail.begin(), tail.end(), sortedPart);
    std::stable_sort (tail.begin(), tail.end(), byName);

    std::vector<int> previousIndexOf;
    previousIndexOf.reserve ((size_t) n);
    std::merge (head.begin(), head.end(), tail.begin(), tail.end(), std::back_inserter (previousIndexOf), byName);

    ChildListWrapper::reorderChildren (list, previousIndexOf);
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
