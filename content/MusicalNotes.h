#pragma once

#include <juce_core/juce_core.h>

// Note names of one octave, indexed by semitones above C (0 to 11).
namespace MusicalNotes
{
    // Flat names ("Db", "Eb", ...): the key names that tunings store.
    // Built once on first use.
    const juce::Array<juce::String>& getNotes();

    // The same notes with both spellings where there are two ("C#/Db").
    const juce::Array<juce::String>& getNotesWithEnharmonics();
}
