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

TEST (MusicalNotes, NoteLookupTriesFlatNamesThenBothSpellings)
{
    struct Case { const char* name; int note; const char* flat; };
    const Case cases[] = {
        { "",      0,  "C"  },  // every entry contains the empty text
        { "#",     1,  "Db" },  // first entry containing it is "C#/Db"
        { "b",     1,  "Db" },
        { "C#",    1,  "Db" },
        { "Eb",    3,  "Eb" },
        { "D#",    3,  "Eb" },
        { "D#/Eb", 3,  "Eb" },
        { "F#",    6,  "Gb" },
        { "Db",    1,  "Db" },
        { "B",     11, "B"  },
        { "E#",    -1, ""   },
        { "Cb",    -1, ""   },
        { "c",     -1, ""   },
        { "H",     -1, ""   },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MusicalNotes::getNote (c.name), c.note);
        EXPECT_EQ (MusicalNotes::getNoteWithoutEnharmonic (c.name), juce::String (c.flat));
    }
}

TEST (MusicalNotes, ReadIntegerFollowsAtoi)
{
    struct Case { const char* text; int value; };
    const Case cases[] = {
        { "42", 42 }, { "  42x", 42 }, { "\t\n-7", -7 }, { "+5", 5 }, { "- 5", 0 }, { "abc", 0 },
        { "", 0 }, { "3.9", 3 }, { "99999999999", 2147483647 }, { "-99999999999", -2147483647 - 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MusicalNotes::readInteger (c.text), c.value) << "'" << c.text << "'";
}

TEST (MusicalNotes, SplitListKeepsTrimmedNonBlankPieces)
{
    struct Case { const char* text; const char* separators; juce::StringArray pieces; };
    const Case cases[] = {
        { "P1, M2,M3",        ", ", { "P1", "M2", "M3" } },
        { "48, 50, 52",       ", ", { "48", "50", "52" } },
        { " , ,x,,\t y \t",   ",",  { "x", "y" } },
        { "",                 ", ", {} },
        { ", ,",              ", ", {} },
        { "a;b c",            ";",  { "a", "b c" } },
        { "\"a,b\"",          ",",  { "\"a", "b\"" } },  // no quote characters
    };
    for (const auto& c : cases)
        EXPECT_EQ (MusicalNotes::splitList (c.text, c.separators), c.pieces) << "'" << c.text << "'";
}

TEST (MusicalNotes, IntervalTablesInTheirLookupOrder)
{
    using Interval = MusicalNotes::Interval;
    EXPECT_EQ (Interval::getQualityShortNames(), juce::StringArray ({ "m", "M", "P", "d", "A" }));

    const auto& table = Interval::getValidIntervals();
    ASSERT_EQ (table.size(), 28u);
    const std::pair<const char*, int> expected[] = {
        { "P1", 0 }, { "m2", 1 }, { "M2", 2 }, { "m3", 3 }, { "M3", 4 }, { "P4", 5 }, { "P5", 7 },
        { "m6", 8 }, { "M6", 9 }, { "m7", 10 }, { "M7", 11 }, { "P8", 12 }, { "d1", -1 }, { "A1", 1 },
        { "d2", 0 }, { "A2", 3 }, { "d3", 2 }, { "A3", 5 }, { "d4", 4 }, { "A4", 6 }, { "d5", 6 },
        { "A5", 8 }, { "d6", 7 }, { "A6", 10 }, { "d7", 9 }, { "A7", 12 }, { "d8", 11 }, { "A8", 13 },
    };
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].first, juce::String (expected[i].first)) << i;
        EXPECT_EQ (table[i].second, expected[i].second) << i;
    }

    for (int q = 0; q <= 4; ++q)
        EXPECT_EQ (Interval::getQuality ((Interval::Quality) q), Interval::getQualityShortNames()[q]);
    EXPECT_EQ (Interval::getQuality (Interval::None), "");
    EXPECT_EQ (Interval::getQuality ((Interval::Quality) 5), "");
}

TEST (MusicalNotes, IntervalsFromShortNames)
{
    using Interval = MusicalNotes::Interval;
    struct Case { const char* name; Interval::Quality quality; int number; int semitones; const char* shortName; };
    const Case cases[] = {
        { "P1",  Interval::Perfect,    1,  0,  "P1"  },
        { "P8",  Interval::Perfect,    8,  12, "P8"  },
        { "d1",  Interval::Diminished, 1,  -1, "d1"  },
        { "A8",  Interval::Augmented,  8,  13, "A8"  },  // 8 is no compound
        { "M9",  Interval::Major,      9,  14, "M9"  },
        { "M10", Interval::Major,      10, 16, "M10" },
        { "m10", Interval::Minor,      10, 15, "m10" },
        { "P11", Interval::Perfect,    11, 17, "P11" },
        { "P15", Interval::Perfect,    15, 24, "P15" },
        { "M16", Interval::Major,      16, 26, "M16" },  // M9, then M2
        { "m21", Interval::Minor,      21, 34, "m21" },
        // Not in the table after reduction: only the compound octaves count.
        { "P3",  Interval::Perfect,    3,  0,  "P3"  },
        { "P10", Interval::Perfect,    10, 12, "P10" },
        { "X2",  Interval::None,       2,  0,  "2"   },
        { "X9",  Interval::None,       9,  12, "9"   },
        { "M",   Interval::Major,      0,  0,  "M0"  },
        { "",    Interval::None,       0,  0,  "0"   },
        { "M-3", Interval::Major,      -3, 0,  "M-3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto [quality, number] = Interval::splitShortName (c.name);
        EXPECT_EQ (quality, c.quality);
        EXPECT_EQ (number, c.number);

        const Interval interval (c.name);
        EXPECT_EQ (interval.quality, c.quality);
        EXPECT_EQ (interval.number, c.number);
        EXPECT_EQ (interval.semitones, c.semitones);
        EXPECT_EQ (interval.getShortName(), juce::String (c.shortName));
    }

    // A huge compound number stays a (clamped) size rather than overflowing.
    EXPECT_GT (Interval ("P2147483647").semitones, 127);
}

TEST (MusicalNotes, ScalesGiveClampedMidiNotes)
{
    struct Case { int octave; const char* key; const char* intervals; const char* notes; };
    const Case cases[] = {
        { 2,  "C",  "P1, M2, M3, P4, P5, M6, M7, P8",   "48, 50, 52, 53, 55, 57, 59, 60" },
        { 3,  "A",  "P1, m3, P4, P5, m7, P8, m10, P11", "69, 72, 74, 76, 79, 81, 84, 86" },
        { 3,  "Bb", "P1, M2, M3, P5, M6, P8, M9, M10",  "70, 72, 74, 77, 79, 82, 84, 86" },
        { 9,  "B",  "P1, M2, M3, P4, P5, M6, M7, P8",   "127, 127, 127, 127, 127, 127, 127, 127" },
        { -2, "C",  "d1, P1",                           "0, 0, 12" },      // below 0 clamps
        { 2,  "H",  "P1",                               "47, 59" },        // unknown key: below C
        { 2,  "",   "P1",                               "48, 60" },        // empty key: C
        { 2,  "C#", "P1",                               "49, 61" },
        { 2,  "C",  "P1, M3, P5",                       "48, 52, 55, 60" },  // octave added
        { 2,  "C",  "P1, P8",                           "48, 60" },        // already ends on it
        { 2,  "C",  "P1, M9",                           "48, 62" },        // ends above it
        { 2,  "C",  "P1,M3 ,  P5",                      "48, 52, 55, 60" },
        { 2,  "C",  "",                                 "" },              // no intervals, nothing added
        { 2,  "C",  ", ,",                              "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.octave) + " " + c.key + " " + c.intervals);
        EXPECT_EQ (MusicalNotes::MidiScale (c.octave, c.key, c.intervals).toString(), juce::String (c.notes));
    }

    const MusicalNotes::MidiScale belowC (2, "H", "P1");
    EXPECT_EQ (belowC.octave, 1);
    EXPECT_EQ (belowC.note, 11);
    EXPECT_EQ (belowC.intervals.size(), 2u);
    EXPECT_TRUE (MusicalNotes::MidiScale (2, "C", "").intervals.empty());
    EXPECT_EQ (MusicalNotes::MidiScale (2147483647, "B", "P1").toString(), "127, 127");
}

TEST (MusicalNotes, ScaleNamesFromNoteLists)
{
    struct Case { const char* notes; const char* name; };
    const Case cases[] = {
        { "48, 50, 52, 53, 55, 57, 59, 60", "Major" },
        { "48, 50, 52, 55, 57, 60, 62, 64", "Major Pentatonic" },
        { "45, 48, 50, 52, 55, 57, 60, 62", "Minor Pentatonic" },
        { "48, 50, 51, 53, 55, 56, 58, 60", "Minor" },  // natural
        { "48, 50, 51, 53, 55, 56, 59, 60", "Minor" },  // harmonic
        { "48, 50, 51, 53, 55, 57, 59, 60", "Minor" },  // melodic
        { "48,50,52,53,55,57,59,60",        "Minor" },  // one piece
        { "48, 50, 52",                     "Major" },  // too short for Pentatonic
        { "48  50 52 53 55 57",             "Minor" },  // an empty piece counts
        { "48\t50\n52\r53 55 60",           "Major Pentatonic" },
        { "",                               "Minor" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MusicalNotes::getNameFromNotes (c.notes), juce::String (c.name)) << c.notes;
}
