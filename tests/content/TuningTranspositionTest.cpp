#include "content/TuningEntry.h"
#include "TreeText.h"
#include "TuningLibraryFixture.h"

#include <gtest/gtest.h>

namespace
{
    // A tonal tuning of a library scale, as presets and songs hold them.
    juce::ValueTree tonalTuning (const TuningLibrary& library, const juce::String& scale, int octave,
                                 const juce::String& key)
    {
        auto tree = TuningEntry::create (TuningEntry::TonalTypeString);
        TuningEntry entry;
        entry.wrap (tree);
        entry.setName (scale);
        entry.setScaleIntervals (library.getTuningEntry (TuningLibrary::TonalCategoryString, scale)
                                     [TuningEntry::IntervalsPropertyId].toString());
        entry.setValue<int> (octave, TuningEntry::OctavePropertyId, true);
        entry.setKey (key);
        return tree;
    }

    // Hangs `tuning` under a child of the run-time root, the way a preset's
    // or a song's tuning sits in a library there.
    juce::ValueTree underRuntime (juce::ValueTree runtime, juce::ValueTree tuning)
    {
        juce::ValueTree holder ("Holder");
        holder.appendChild (tuning, nullptr);
        runtime.appendChild (holder, nullptr);
        return tuning;
    }

    struct Example { const char* presetScale; int octave; const char* songKey; const char* songScale; const char* notes; };
    const Example examples[] = {
        { "Major",            2, "A",  "Natural Minor",    "57, 59, 60, 62, 64, 65, 67, 69" },
        { "Major Pentatonic", 3, "D",  "Natural Minor",    "62, 65, 67, 69, 72, 74, 77, 79" },
        { "Minor Pentatonic", 3, "C",  "Major",            "60, 62, 64, 67, 69, 72, 74, 76" },
        { "Minor Pentatonic", 3, "C",  "Major Pentatonic", "60, 62, 64, 67, 69, 72, 74, 76" },
        { "Harmonic Minor",   2, "E",  "Major",            "52, 54, 56, 57, 59, 61, 63, 64" },
        { "Minor Pentatonic", 3, "Bb", "Major",            "70, 72, 74, 77, 79, 82, 84, 86" },
        { "Major Pentatonic", 2, "A",  "Harmonic Minor",   "57, 60, 62, 64, 67, 69, 72, 74" },
        { "Major Pentatonic", 2, "C",  "Melodic Minor",    "48, 51, 53, 55, 58, 60, 63, 65" },
    };
}

// The library passed in, found from the preset's tree, or found from the
// song's tree: the same notes.
TEST (TuningTransposition, PresetsFollowTheSongKeyAndScale)
{
    enum Route { Passed, FromPreset, FromSong };
    for (const auto route : { Passed, FromPreset, FromSong })
    {
        for (const auto& e : examples)
        {
            SCOPED_TRACE (juce::String (e.presetScale) + " under " + e.songKey + " " + e.songScale + ", route "
                          + juce::String ((int) route));
            RuntimeWithTuningLibrary fixture;
            auto preset = tonalTuning (fixture.library, e.presetScale, e.octave, "F");
            auto song = tonalTuning (fixture.library, e.songScale, 4, e.songKey);
            const auto presetBefore = preset.createCopy();

            juce::ValueTree library;
            if (route == Passed)
                library = fixture.library.getValueTree();
            else if (route == FromPreset)
                underRuntime (fixture.runtime, preset);
            else
                underRuntime (fixture.runtime, song);

            EXPECT_EQ (TuningEntry::getTransposedTuning (preset, song, library), juce::String (e.notes));
            EXPECT_TRUE (preset.isEquivalentTo (presetBefore)) << "nothing written";
        }
    }
}

TEST (TuningTransposition, TreesHoldingTheTuningsAreFollowedToThem)
{
    RuntimeWithTuningLibrary fixture;
    juce::ValueTree presetEntry ("PresetEntry");
    presetEntry.appendChild (tonalTuning (fixture.library, "Major", 2, "C"), nullptr);
    juce::ValueTree songEntry ("SongEntry");
    songEntry.appendChild (tonalTuning (fixture.library, "Natural Minor", 2, "A"), nullptr);

    EXPECT_EQ (TuningEntry::getTransposedTuning (presetEntry, songEntry, {}), "57, 59, 60, 62, 64, 65, 67, 69");
}

TEST (TuningTransposition, WithoutALibraryAPentatonicPresetPlaysTheSongsFullScale)
{
    RuntimeWithTuningLibrary fixture;
    // Detached trees: no root to find a library through.
    const auto preset = tonalTuning (fixture.library, "Minor Pentatonic", 3, "C");
    const auto song = tonalTuning (fixture.library, "Major", 2, "C");
    EXPECT_EQ (TuningEntry::getTransposedTuning (preset, song, {}), "60, 62, 64, 65, 67, 69, 71, 72");

    // A library without the pentatonic scale gives no intervals: the
    // preset's own notes are played, never an empty list.
    juce::ValueTree emptyLibrary (TuningLibrary::TuningLibraryId);
    EXPECT_EQ (TuningEntry::getTransposedTuning (preset, song, emptyLibrary), preset[TuningEntry::TuningPropertyId].toString());
}

TEST (TuningTransposition, PresetsThatDoNotFollowGiveTheirOwnNotes)
{
    RuntimeWithTuningLibrary fixture;
    const auto song = tonalTuning (fixture.library, "Natural Minor", 2, "A");

    // A new tonal tuning without notes gets them computed and written.
    auto fresh = TuningEntry::create (TuningEntry::TonalTypeString);
    EXPECT_EQ (TuningEntry::getTransposedTuning (fresh, {}, {}), "48, 50, 52, 53, 55, 57, 59, 60");
    EXPECT_EQ (fresh[TuningEntry::TuningPropertyId].toString(), "48, 50, 52, 53, 55, 57, 59, 60");

    auto drums = TuningEntry::create (TuningEntry::PercussionTypeString);
    TuningEntry drumEntry;
    drumEntry.wrap (drums);
    drumEntry.setMidiNotes ("36, 38, 42, 49, 43, 45, 51, 70", true);
    EXPECT_EQ (TuningEntry::getTransposedTuning (drums, song, {}), "36, 38, 42, 49, 43, 45, 51, 70");

    // Library entries: one without a type has no notes to give; a tonal one
    // without a song has no key to compute them from.
    const auto drumKit = fixture.library.getTuningEntry ("percussion", "Drum Kit");
    EXPECT_EQ (TuningEntry::getTransposedTuning (drumKit, song, {}), "");
    const auto major = fixture.library.getTuningEntry ("tonal", "Major");
    EXPECT_EQ (TuningEntry::getTransposedTuning (major, {}, {}), "");
    EXPECT_FALSE (major.hasProperty (TuningEntry::TuningPropertyId));
    EXPECT_EQ (TuningEntry::getTransposedTuning ({}, song, {}), "");
    EXPECT_EQ (TuningEntry::getTransposedTuning (juce::ValueTree ("NoTuning"), song, {}), "");

    // A song tuning without intervals leaves the preset's own notes.
    const auto preset = tonalTuning (fixture.library, "Major", 3, "D");
    auto bare = song.createCopy();
    bare.removeProperty (TuningEntry::IntervalsPropertyId, nullptr);
    EXPECT_EQ (TuningEntry::getTransposedTuning (preset, bare, {}), "62, 64, 66, 67, 69, 71, 73, 74");
}

TEST (TuningTransposition, MissingValuesReadAsEmptyOrZero)
{
    RuntimeWithTuningLibrary fixture;
    const auto preset = tonalTuning (fixture.library, "Major", 2, "C");

    struct Case { const char* songKey; const char* notes; };
    const Case cases[] = {
        { "",  "48, 50, 52, 53, 55, 57, 59, 60" },  // empty key plays in C
        { "H", "47, 49, 51, 52, 54, 56, 58, 59" },  // no note: a semitone below C
    };
    for (const auto& c : cases)
    {
        auto song = tonalTuning (fixture.library, "Major", 2, "C");
        song.setProperty (TuningEntry::KeyPropertyId, c.songKey, nullptr);
        EXPECT_EQ (TuningEntry::getTransposedTuning (preset, song, {}), juce::String (c.notes)) << c.songKey;
    }

    auto noOctave = preset.createCopy();
    noOctave.removeProperty (TuningEntry::OctavePropertyId, nullptr);
    const auto song = tonalTuning (fixture.library, "Major", 2, "C");
    EXPECT_EQ (TuningEntry::getTransposedTuning (noOctave, song, {}), "24, 26, 28, 29, 31, 33, 35, 36");

    // "Pentatonic" anywhere in the preset's name counts, and a song read
    // from a file (every value text) transposes the same.
    auto named = tonalTuning (fixture.library, "Major", 3, "C");
    named.setProperty (TuningEntry::NamePropertyId, "Pentatonic Bass", nullptr);
    const auto fromFile = treetext::throughXml (tonalTuning (fixture.library, "Natural Minor", 2, "D"));
    EXPECT_EQ (TuningEntry::getTransposedTuning (treetext::throughXml (named), fromFile, fixture.library.getValueTree()),
               "62, 65, 67, 69, 72, 74, 77, 79");
}
