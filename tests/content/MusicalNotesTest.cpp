#include "content/MusicalNotes.h"

#include <gtest/gtest.h>

TEST (MusicalNotes, NoteTablesRunFromCInSemitones)
{
    const juce::StringArray flat { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    const juce::StringArray both { "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" };

    const auto asStrings = [] (const juce::Array<juce::String>& a) { return juce::StringArray (a.begin(), a.size()); };
    EXPECT_EQ (asStrings (MusicalNotes::getNotes()), flat);
    EXPECT_EQ (asStrings (MusicalNotes::getNotesWithEnharmonics()), both);

    // The root-note fallback of the device read-back relies on C being 0.
    EXPECT_EQ (MusicalNotes::getNotes().indexOf ("C"), 0);
    // Built once: every call hands back the same table.
    EXPECT_EQ (&MusicalNotes::getNotes(), &MusicalNotes::getNotes());
}
