#pragma once

#include "content/ChildListWrapper.h"
#include "foundation/EntryName.h"

class ModifierList;
class SeekerList;
class SongEntry;

// Every song of the songs folder, one "SongEntry" per file, under the
// run-time root; never saved itself. Also holds the song upload and the
// merges that copy one song into another in place, so the destination keeps
// its place, its listeners and its file.
class SongLibrary : public ChildListWrapper
{
public:
    inline static const juce::Identifier SongLibraryId { "SongLibrary" };
    inline static const juce::Identifier LocationPropertyId { "location" };
    // A song's name, its file's name and the device's song name keep at
    // most this many characters and bytes (EntryName's rule).
    static constexpr int maxNameLength = EntryName::maxCharacters;
    static constexpr int maxNameBytes = EntryName::maxBytes;

    static bool fitsAsName (const juce::String& name) { return EntryName::fits (name, maxNameLength, maxNameBytes); }
    static juce::String cutToName (const juce::String& name) { return EntryName::cut (name, maxNameLength, maxNameBytes); }

    SongLibrary();
    ~SongLibrary() override;

    // Removes the first song of exactly that name; the folder manager
    // deletes its file.
    void removeSong (const juce::String& name);

    // The name cut to fit (cutToName) when free, else the first free
    // "<name> (N)" that fits; empty when none is free.
    juce::String getNextAvailableSongName (const juce::String& name) const;

    // Writes the song into the device tree ("Mivu", or a tree holding it) in
    // the order the device takes it, between two lock writes, and closes it
    // with the load-complete marker.
    static void pushSongToMivu (juce::ValueTree song, juce::ValueTree device);

    // Details only: artist, cover, description, tags, song tuning, tempo, the
    // parts' preset names and quantisation, and last the name.
    static void updateMetaData (SongEntry& source, SongEntry& destination);
    static void updateMetaData (juce::ValueTree source, juce::ValueTree destination);

    // The words and pictures about a song alone: artist, cover image and its
    // hash, description and tags; each is emptied when the source has none
    // or there is no source. Nothing the device plays changes.
    static void copyDescriptiveMetaData (juce::ValueTree source, juce::ValueTree destination);

    // The details and, for every part of the source, what the device holds:
    // patch, tuning, curves, modifiers, seekers and loop. Volumes, patterns
    // and the read-only flag stay the destination's.
    static void updateSong (juce::ValueTree source, juce::ValueTree destination);

    // The destination ends with deep copies of the source's entries, in order.
    static void copyModifierList (ModifierList& source, ModifierList& destination);
    static void copySeekerList (SeekerList& source, SeekerList& destination);

    // Sets the song tuning from a key and a scale (1 natural minor, else
    // major) and re-derives the Bass, Chords and Lead tunings from it.
    static void updateSongTuning (SongEntry& song, juce::int8 scaleIndex, const juce::String& key,
                                  juce::ValueTree tuningLibrary);

    std::function<void (juce::String)> onLocationChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (SongLibrary)
};
