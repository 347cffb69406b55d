#include "content/TuningEntry.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    const juce::String major { "P1, M2, M3, P4, P5, M6, M7, P8" };

    juce::ValueTree tonalAt (const juce::String& notes)
    {
        auto tree = TuningEntry::create (TuningEntry::TonalTypeString);
        TuningEntry entry;
        entry.wrap (tree);
        entry.setMidiNotes (notes, true);
        return tree;
    }

    juce::String text (const juce::ValueTree& tree, const juce::Identifier& id)
    {
        return tree[id].toString();
    }
}

TEST (TuningEntry, CreateGivesDefaultsInFileOrder)
{
    struct Case { const char* type; const char* properties; };
    const Case cases[] = {
        { "tonal",
          "key=C | name=Major | intervals=P1, M2, M3, P4, P5, M6, M7, P8 | midiOctave=2 | transpositionType=RetainNotes"
          " | type=tonal" },
        { "percussion",
          "key=C | name=Major | intervals=P1, M2, A4, m9, P5, M6, m21, m10 | midiOctave=2 | transpositionType=RetainNotes"
          " | type=percussion | tuning=36, 38, 42, 49, 43, 45, 70, 51" },
        { "drums",
          "key=C | name=Major | intervals=P1, M2, M3, P4, P5, M6, M7, P8 | midiOctave=2 | transpositionType=RetainNotes" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto tree = TuningEntry::create (c.type);
        EXPECT_TRUE (tree.hasType ("TuningEntry"));
        EXPECT_FALSE (tree.getParent().isValid());
        EXPECT_EQ (treetext::properties (tree), juce::String (c.properties));
    }

    // Without a type no setter ever computes notes.
    auto untyped = TuningEntry::create ("drums");
    TuningEntry entry;
    entry.wrap (untyped);
    entry.setKey ("D");
    entry.updateMidiNotes();
    EXPECT_FALSE (untyped.hasProperty (TuningEntry::TuningPropertyId));
}

// Both the tree as built and the same tree read back from a file, where the
// octave and every other value are text.
class TuningEntryNotes : public testing::TestWithParam<bool>
{
protected:
    juce::ValueTree tonal (const juce::String& notes) const
    {
        const auto tree = tonalAt (notes);
        return GetParam() ? treetext::throughXml (tree) : tree;
    }
};

TEST_P (TuningEntryNotes, OnlyEightNotesFromZeroTo127AreTaken)
{
    struct Case { const char* notes; const char* tuning; const char* intervals; int octave; const char* key; };
    const Case cases[] = {
        { "60,62,64,65,67,69,71,72",          "60,62,64,65,67,69,71,72",          "P1, M2, M3, P4, P5, M6, M7, P8", 3, "C"  },
        { "60, 58, 59, 62, 64, 84, 85, 61",   "60, 58, 59, 62, 64, 84, 85, 61",   "P1, m0, d1, M2, M3, P15, m16, m2", 3, "C" },
        { "61, 63, 65, 66, 68, 70, 72, 73",   "61, 63, 65, 66, 68, 70, 72, 73",   "P1, M2, M3, P4, P5, M6, M7, P8", 3, "Db" },
        { "60, 62, 64, 67, 69, 72, 74, 76",   "60, 62, 64, 67, 69, 72, 74, 76",   "P1, M2, M3, P5, M6, P8, M9, M10", 3, "C" },
        { "0, 6, 12, 13, 24, 25, 36, 127",    "0, 6, 12, 13, 24, 25, 36, 127",    "P1, A4, P8, m9, P15, m16, P22, P75", -2, "C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notes);
        auto tree = tonal ("48, 50, 52, 53, 55, 57, 59, 60");
        TuningEntry entry;
        entry.wrap (tree);
        entry.setMidiNotes (c.notes, true);
        EXPECT_EQ (text (tree, TuningEntry::TuningPropertyId), juce::String (c.tuning));
        EXPECT_EQ (text (tree, TuningEntry::IntervalsPropertyId), juce::String (c.intervals));
        EXPECT_EQ ((int) tree[TuningEntry::OctavePropertyId], c.octave);
        EXPECT_EQ (entry.getKey(), juce::String (c.key));
    }

    const char* refused[] = {
        "60, 62, 64, 65, 67, 69, 71",           // seven
        "60, 62, 64, 65, 67, 69, 71, 72, 74",   // nine
        "60, 62, 64, 65, 67, 69, 71, 128",
        "-1, 62, 64, 65, 67, 69, 71, 72",
        "",
        ", , , , , , , ",
    };
    for (const auto* notes : refused)
    {
        SCOPED_TRACE (notes);
        auto tree = tonal ("48, 50, 52, 53, 55, 57, 59, 60");
        const auto before = treetext::properties (tree);
        TuningEntry entry;
        entry.wrap (tree);
        entry.setMidiNotes (notes, true);
        EXPECT_EQ (treetext::properties (tree), before);
    }
}

TEST_P (TuningEntryNotes, KeyAndIntervalChangesRecomputeTonalNotes)
{
    using Change = std::function<void (TuningEntry&)>;
    const auto key = [] (const char* k) -> Change { return [k] (TuningEntry& e) { e.setKey (k); }; };
    const auto root = [] (int i) -> Change { return [i] (TuningEntry& e) { e.setRootNote (i); }; };

    struct Case { const char* label; Change change; const char* storedKey; int octave; const char* tuning; };
    const Case cases[] = {
        { "key D",       key ("D"),  "D",  2, "50, 52, 54, 55, 57, 59, 61, 62" },
        { "key C#",      key ("C#"), "Db", 2, "49, 51, 53, 54, 56, 58, 60, 61" },
        { "key H",       key ("H"),  "B",  1, "47, 49, 51, 52, 54, 56, 58, 59" },  // a semitone below C2
        { "key c",       key ("c"),  "B",  1, "47, 49, 51, 52, 54, 56, 58, 59" },
        { "empty key",   key (""),   "",   2, "48, 50, 52, 53, 55, 57, 59, 60" },  // tuning kept
        { "root 9",      root (9),   "A",  2, "57, 59, 61, 62, 64, 66, 68, 69" },
        { "root 12",     root (12),  "",   2, "48, 50, 52, 53, 55, 57, 59, 60" },
        { "root -1",     root (-1),  "",   2, "48, 50, 52, 53, 55, 57, 59, 60" },
        { "intervals",   [] (TuningEntry& e) { e.setScaleIntervals ("P1, m3, P4, P5, m7, P8, m10, P11"); },
                         "C",  2, "48, 51, 53, 55, 58, 60, 63, 65" },
        { "octave then update", [] (TuningEntry& e) { e.setValue<int> (-1, TuningEntry::OctavePropertyId, true);
                                                      e.updateMidiNotes(); },
                         "C", -1, "12, 14, 16, 17, 19, 21, 23, 24" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto tree = tonal ("48, 50, 52, 53, 55, 57, 59, 60");
        TuningEntry entry;
        entry.wrap (tree);
        c.change (entry);
        EXPECT_EQ (entry.getKey(), juce::String (c.storedKey));
        EXPECT_EQ ((int) tree[TuningEntry::OctavePropertyId], c.octave);
        EXPECT_EQ (text (tree, TuningEntry::TuningPropertyId), juce::String (c.tuning));
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltAndReadFromFile, TuningEntryNotes, testing::Bool(),
                          [] (const auto& info) { return info.param ? "ReadFromFile" : "Built"; });

TEST (TuningEntry, PercussionKeepsItsNotes)
{
    auto tree = TuningEntry::create (TuningEntry::PercussionTypeString);
    TuningEntry entry;
    entry.wrap (tree);
    entry.setMidiNotes ("36, 38, 42, 49, 43, 45, 51, 70", true);
    entry.setKey ("D");
    entry.setScaleIntervals (major);
    entry.updateMidiNotes();
    entry.setType (TuningEntry::PercussionTypeString);

    EXPECT_EQ (text (tree, TuningEntry::TuningPropertyId), "36, 38, 42, 49, 43, 45, 51, 70");
    EXPECT_EQ (entry.getKey(), "D");
    EXPECT_EQ ((int) tree[TuningEntry::OctavePropertyId], 2) << "no octave taken from drum notes";
}

TEST (TuningEntry, TypeAndTranspositionTypeTakeOnlyTheirWords)
{
    auto tree = TuningEntry::create (TuningEntry::TonalTypeString);
    TuningEntry entry;
    entry.wrap (tree);

    for (const auto* refused : { "Tonal", "drums", "" })
        entry.setType (refused);
    EXPECT_EQ (text (tree, TuningEntry::TypePropertyId), "tonal");

    entry.setTranspositionType (TuningEntry::RetainIntervalsString);
    for (const auto* refused : { "retainNotes", "RetainNotes ", "" })
        entry.setTranspositionType (refused);
    EXPECT_EQ (text (tree, TuningEntry::TranspositionTypePropertyId), "RetainIntervals");
}

TEST (TuningEntry, QueriesOnTreesAndWrappers)
{
    struct Case { const char* name; int scaleIndex; };
    const Case cases[] = { { "Major", 0 }, { "Major Pentatonic", 0 }, { "Minor", 1 }, { "major", 1 }, { "", 1 } };
    for (const auto& c : cases)
    {
        auto tree = TuningEntry::create (TuningEntry::TonalTypeString);
        TuningEntry entry;
        entry.wrap (tree);
        entry.setName (c.name);
        EXPECT_EQ (entry.getScaleIndex(), c.scaleIndex) << c.name;
        EXPECT_EQ (TuningEntry::getScaleIndex (tree), c.scaleIndex) << c.name;
    }
    EXPECT_EQ (TuningEntry::getScaleIndex ({}), 1);
    EXPECT_EQ (TuningEntry::getKey ({}), "");
    EXPECT_EQ (TuningEntry::getKey (TuningEntry::create ("tonal")), "C");

    struct NotesCase { const char* tuning; juce::StringArray pieces; };
    const NotesCase notes[] = {
        { "36, 38, 42",    { "36", " 38", " 42" } },
        { "1,,2",          { "1", "", "2" } },
        { " 1 , 2 ",       { " 1 ", " 2 " } },
        { ",",             { "", "" } },
        { "",              {} },
    };
    for (const auto& n : notes)
    {
        juce::ValueTree tree (TuningEntry::TuningId);
        tree.setProperty (TuningEntry::TuningPropertyId, n.tuning, nullptr);
        TuningEntry entry;
        entry.wrap (tree);
        EXPECT_EQ (entry.getMidiNotes(), n.pieces) << "'" << n.tuning << "'";
    }
}

TEST (TuningEntry, CopyTakesTheTypeLast)
{
    // Tonal into tonal: every field arrives.
    auto source = tonalAt ("62, 64, 65, 67, 69, 70, 72, 74");
    TuningEntry from;
    from.wrap (source);
    from.setName ("Natural Minor");
    from.setTranspositionType (TuningEntry::RetainIntervalsString);

    auto destinationTree = TuningEntry::create (TuningEntry::TonalTypeString);
    TuningEntry to;
    to.wrap (destinationTree);
    TuningEntry::copy (from, to);
    EXPECT_EQ (treetext::properties (destinationTree), treetext::properties (source));

    // A percussion destination keeps the notes it was given and takes no key
    // or octave from them.
    auto drums = TuningEntry::create (TuningEntry::PercussionTypeString);
    TuningEntry drumEntry;
    drumEntry.wrap (drums);
    TuningEntry::copy (from, drumEntry);
    EXPECT_EQ (text (drums, TuningEntry::TuningPropertyId), "62, 64, 65, 67, 69, 70, 72, 74");
    EXPECT_EQ (text (drums, TuningEntry::TypePropertyId), "tonal");

    // A library entry has no octave: the destination ends in octave 0.
    juce::ValueTree libraryEntry (TuningEntry::TuningId);
    libraryEntry.setProperty (TuningEntry::NamePropertyId, "Major Pentatonic", nullptr);
    libraryEntry.setProperty (TuningEntry::TypePropertyId, "tonal", nullptr);
    libraryEntry.setProperty (TuningEntry::IntervalsPropertyId, "P1, M2, M3, P5, M6, P8, M9, M10", nullptr);
    TuningEntry library;
    library.wrap (libraryEntry);
    auto target = tonalAt ("48, 50, 52, 53, 55, 57, 59, 60");
    TuningEntry targetEntry;
    targetEntry.wrap (target);
    TuningEntry::copy (library, targetEntry);
    EXPECT_EQ ((int) target[TuningEntry::OctavePropertyId], 0);
    EXPECT_EQ (text (target, TuningEntry::NamePropertyId), "Major Pentatonic");
    EXPECT_EQ (text (target, TuningEntry::IntervalsPropertyId), "P1, M2, M3, P5, M6, P8, M9, M10");
}

TEST (TuningEntry, CallbacksReportNameTypeKeyTuningAndIntervals)
{
    auto tree = TuningEntry::create (TuningEntry::TonalTypeString);

    TuningEntry listener;
    listener.wrap (tree);
    listener.startListening();
    juce::StringArray heard;
    listener.onNameChange = [&] (juce::String s) { heard.add ("name:" + s); };
    listener.onTypeChange = [&] (juce::String s) { heard.add ("type:" + s); };
    listener.onKeyChange = [&] (juce::String s) { heard.add ("key:" + s); };
    listener.onTuningChange = [&] (juce::String s) { heard.add ("tuning:" + s); };
    listener.onIntervalsChange = [&] (juce::String s) { heard.add ("intervals:" + s); };

    TuningEntry writer;
    writer.wrap (tree);
    writer.setName ("Lydian");
    writer.setKey ("C#");
    writer.setTranspositionType (TuningEntry::RetainIntervalsString);
    writer.setValue<int> (4, TuningEntry::OctavePropertyId, true);

    const juce::StringArray expected {
        "name:Lydian",
        "key:C#",
        "tuning:49, 51, 53, 54, 56, 58, 60, 61",
        "key:Db",
    };
    EXPECT_EQ (heard, expected);

    // The writer's own callbacks miss the writes it makes without itself:
    // derived key and intervals, and the tuning when told so.
    writer.startListening();
    juce::StringArray writerHeard;
    writer.onKeyChange = [&] (juce::String s) { writerHeard.add ("key:" + s); };
    writer.onTuningChange = [&] (juce::String s) { writerHeard.add ("tuning:" + s); };
    writer.onIntervalsChange = [&] (juce::String s) { writerHeard.add ("intervals:" + s); };
    writer.setMidiNotes ("62, 64, 65, 67, 69, 71, 73, 74", false);
    EXPECT_TRUE (writerHeard.isEmpty()) << writerHeard.joinIntoString ("; ");
    writer.setMidiNotes ("60, 62, 64, 65, 67, 69, 71, 72", true);
    EXPECT_EQ (writerHeard, juce::StringArray ({ "tuning:60, 62, 64, 65, 67, 69, 71, 72" }));
}
