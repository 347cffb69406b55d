#include "content/MusicalNotes.h"

const juce::Array<juce::String>& MusicalNotes::getNotes()
{
    static const juce::Array<juce::String> notes { "C", "Db", "D", "Eb", "E", "F",
                                                   "Gb", "G", "Ab", "A", "Bb", "B" };
    return notes;
}

const juce::Array<juce::String>& MusicalNotes::getNotesWithEnharmonics()
{
    static const juce::Array<juce::String> notes { "C", "C#/Db", "D", "D#/Eb", "E", "F",
                                                   "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" };
    return notes;
}
