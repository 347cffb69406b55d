#include "content/MusicalNotes.h"

#include <limits>
#include <tuple>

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

int MusicalNotes::getNote (const juce::String& name)
{
    const int exact = getNotes().indexOf (name);
    if (exact >= 0)
        return exact;

    const auto& both = getNotesWithEnharmonics();
    for (int i = 0; i < both.size(); ++i)
        if (both.getReference (i).contains (name))
            return i;

    return -1;
}

juce::String MusicalNotes::getNoteWithoutEnharmonic (const juce::String& name)
{
    const int index = getNote (name);
    return index < 0 ? juce::String() : getNotes()[index];
}

juce::String MusicalNotes::getNameFromNotes (juce::String notes)
{
    notes = notes.removeCharacters (",");

    // Every break character ends a piece, so two in a row leave an empty one.
    juce::StringArray pieces;
    juce::String piece;
    for (auto c : notes)
    {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
        {
            pieces.add (piece);
            piece.clear();
        }
        else
        {
            piece += c;
        }
    }
    pieces.add (piece);

    const auto at = [&pieces] (int i) { return i < pieces.size() ? readInteger (pieces[i]) : 0; };

    juce::String name = at (2) - at (0) == 4 ? "Major" : "Minor";
    if (at (5) - at (0) == 12)
        name << " Pentatonic";
    return name;
}

juce::StringArray MusicalNotes::splitList (const juce::String& text, const juce::String& separators)
{
    juce::StringArray pieces;
    juce::String piece;

    const auto finishPiece = [&]
    {
        if (! piece.trim().isEmpty())
            pieces.add (piece.trim());
        piece.clear();
    };

    for (auto c : text)
    {
        if (separators.containsChar (c))
            finishPiece();
        else
            piece += c;
    }
    finishPiece();
    return pieces;
}

int MusicalNotes::readInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // Wide enough to saturate instead of overflowing on long digit runs.
    long long value = 0;
    const long long limit = (long long) std::numeric_limits<int>::max() + 1;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (limit, value * 10 + (*p - '0'));

    if (negative)
        value = -value;
    return (int) juce::jlimit<long long> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

//==============================================================================
const juce::StringArray& MusicalNotes::Interval::getQualityShortNames()
{
    static const juce::StringArray names { "m", "M", "P", "d", "A" };
    return names;
}

const std::vector<std::pair<juce::String, int>>& MusicalNotes::Interval::getValidIntervals()
{
    static const std::vector<std::pair<juce::String, int>> intervals {
        { "P1", 0 }, { "m2", 1 }, { "M2", 2 }, { "m3", 3 }, { "M3", 4 }, { "P4", 5 }, { "P5", 7 },
        { "m6", 8 }, { "M6", 9 }, { "m7", 10 }, { "M7", 11 }, { "P8", 12 }, { "d1", -1 }, { "A1", 1 },
        { "d2", 0 }, { "A2", 3 }, { "d3", 2 }, { "A3", 5 }, { "d4", 4 }, { "A4", 6 }, { "d5", 6 },
        { "A5", 8 }, { "d6", 7 }, { "A6", 10 }, { "d7", 9 }, { "A7", 12 }, { "d8", 11 }, { "A8", 13 }
    };
    return intervals;
}

std::pair<MusicalNotes::Interval::Quality, int> MusicalNotes::Interval::splitShortName (const juce::String& shortName)
{
    const int index = getQualityShortNames().indexOf (shortName.substring (0, 1));
    const auto quality = index < 0 ? None : (Quality) index;
    return { quality, readInteger (shortName.substring (1)) };
}

juce::String MusicalNotes::Interval::getQuality (const Quality& q)
{
    return q <= Augmented ? getQualityShortNames()[(int) q] : juce::String();
}

MusicalNotes::Interval::Interval (const juce::String& shortName)
{
    std::tie (quality, number) = splitShortName (shortName);

    juce::String lookupName = shortName;
    if (number >= 9)
    {
        // Each octave taken off lowers the number by 7, until it is 2 to 8.
        const int octaves = (number - 2) / 7;
        lookupName = getQuality (quality) + juce::String (number - 7 * octaves);
        // Kept far from overflow; such a size clamps to the top note anyway.
        semitones = 12 * juce::jmin (octaves, 1 << 24);
    }

    for (const auto& [name, size] : getValidIntervals())
    {
        if (name == lookupName)
        {
            semitones += size;
            break;
        }
    }
}

juce::String MusicalNotes::Interval::getShortName() const
{
    return getQuality (quality) + juce::String (number);
}

//==============================================================================
MusicalNotes::MidiScale::MidiScale (MidiOctave octaveNumber, const juce::String& key, const juce::String& intervalList)
{
    const int keyIndex = getNote (key);

    for (const auto& shortName : splitList (intervalList, ", "))
        intervals.emplace_back (shortName);

    if (! intervals.empty() && intervals.back().semitones < 12)
        intervals.emplace_back ("P8");

    // Truncating division: an unknown key (-1) lands on note 11 below.
    const juce::int64 lowest = 12 * (juce::int64) octaveNumber + keyIndex + 24;
    note = (int) (lowest % 12);
    octave = (MidiOctave) (lowest / 12 - 2);
}

juce::String MusicalNotes::MidiScale::toString() const
{
    juce::StringArray notes;
    for (const auto& interval : intervals)
        notes.add (juce::String (juce::jlimit<juce::int64> (0, 127, 12 * (juce::int64) octave + note + interval.semitones + 24)));
    return notes.joinIntoString (", ");
}
