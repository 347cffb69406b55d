#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

// Note names, interval names and the scales that tune a part's eight pads.
// Nothing here holds state beyond constant tables built once on first use.
namespace MusicalNotes
{
    // Semitones above C of a note name (0 to 11); -1 for a name not recognised.
    // Flat names ("Db", "Eb", ...): the key names that tunings store.
    const juce::Array<juce::String>& getNotes();

    // The same notes with both spellings where there are two ("C#/Db").
    const juce::Array<juce::String>& getNotesWithEnharmonics();

    // An exact flat name, else the first two-spelling entry that contains the
    // name ("D#" and "#" match, "c" and "E#" do not). Empty text gives 0,
    // since every entry contains it.
    int getNote (const juce::String& name);

    // The flat spelling of a recognised name, else empty text.
    juce::String getNoteWithoutEnharmonic (const juce::String& name);

    // "Major" or "Minor" from the third note, " Pentatonic" added when the
    // sixth is an octave above the first. Reads blank-separated numbers, so
    // a list written without blanks is one number and names "Minor".
    juce::String getNameFromNotes (juce::String notes);

    // The trimmed, non-blank pieces of `text` cut at any character of
    // `separators`.
    juce::StringArray splitList (const juce::String& text, const juce::String& separators);

    // The leading decimal integer of `text` as C's atoi reads it (white space,
    // a sign, digits); 0 without digits. Out-of-range values saturate.
    int readInteger (const juce::String& text);

    // C of octave n is MIDI note 12 * (n + 2): octave 3 starts on 60.
    using MidiOctave = int;

    struct Interval
    {
        enum Quality : std::uint8_t
        {
            Minor = 0,
            Major = 1,
            Perfect = 2,
            Diminished = 3,
            Augmented = 4,
            None = 255
        };

        // "m", "M", "P", "d", "A", indexed by Quality.
        static const juce::StringArray& getQualityShortNames();

        // The 28 intervals of an octave with their sizes. Reverse lookups take
        // the first entry of a size, so this order decides ("P1" before "d2").
        static const std::vector<std::pair<juce::String, int>>& getValidIntervals();

        // Quality from the first character (None when it is none), number
        // from the rest.
        static std::pair<Quality, int> splitShortName (const juce::String& shortName);

        // Short name of a quality; empty text outside Minor to Augmented.
        static juce::String getQuality (const Quality& quality);

        // Compound intervals (9 and up) count an octave for every 7 taken off
        // the number; a name still not in the table then adds nothing more.
        explicit Interval (const juce::String& shortName);

        // Quality letter and the number as written: "M10".
        juce::String getShortName() const;

        Quality quality = None;
        int number = 0;
        int semitones = 0;
    };

    // A root in an octave plus intervals from it: the MIDI notes of the pads.
    struct MidiScale
    {
        // An octave is added when the last interval is under 12 semitones. An
        // unknown key puts the root a semitone below the octave's C.
        MidiScale (MidiOctave octave, const juce::String& key, const juce::String& intervals);

        // The notes joined with ", ", each clamped to 0 to 127; empty text
        // for a scale without intervals.
        juce::String toString() const;

        std::vector<Interval> intervals;
        MidiOctave octave = 0;
        int note = 0;
    };
}
