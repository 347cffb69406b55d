#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>

// What the preset and song folder managers share about entry names: an
// entry's name is its file name. Keeps the last accepted name of every
// entry with a file (by "cacheUuid"), so a rename that could not become the
// file name is put back, and sorts a list by name. Message thread only.
class EntryFileNames
{
public:
    EntryFileNames (juce::String logSource, juce::String fileExtension);

    static const juce::Identifier& namePropertyId();

    // Orders the children by name, compared character code by character
    // code and case-sensitively ("B", "a", "b"); entries of one name keep
    // their order. Listeners hear the moves as ChildListWrapper reports them.
    static void sortByName (juce::ValueTree list);

    // Spaces the sorts of a list that keeps growing (a library filling at
    // start): the wait before the next sort is four times what the last one
    // took, so sorting stays a fifth of the message thread's time at most
    // and a fill costs in proportion to the entries, not to their square.
    class SortPace
    {
    public:
        // From the first request of a burst to its sort.
        int waitMs() const;

        // sortByName, timed.
        void sort (juce::ValueTree list);

    private:
        double lastSortMs = 0.0;
    };

    // An entry that joins a list carrying the "cacheUuid" of an entry
    // already known is a copy of it (a duplicate made with its tree): the
    // uuid is taken off, so the copy gets a file of its own instead of
    // writing over the original's.
    void dropCopiedUuid (juce::ValueTree entry) const;

    // An entry joined its list (or left it) with its current name.
    void remember (const juce::ValueTree& entry);
    void forget (const juce::ValueTree& entry);

    // For a change of the entry's "name": true when the new name can become
    // its file name. Otherwise the previous name is put back, unheard by
    // `listener`, a log line gives both names, and the result is false. A
    // name is refused when another entry of the same list carries it, or
    // when name + extension is not a plain file name.
    bool acceptRename (juce::ValueTree entry, juce::ValueTree::Listener* listener);

    // After a refused createVT of an entry that joined a list.
    void reportNotSaved (const juce::ValueTree& entry) const;

    juce::String fileNameOf (const juce::ValueTree& entry) const;

private:
    juce::String logSource, extension;
    std::unordered_map<juce::String, juce::String> acceptedNames;
};
