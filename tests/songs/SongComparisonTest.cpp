#include "SongTrees.h"

#include "content/BezierCurvesEntry.h"
#include "content/PresetEntry.h"
#include "content/TuningEntry.h"
#include "device/MivuCymbalPatch.h"
#include "device/MivuDrumPatch.h"
#include "device/MivuShakerPatch.h"
#include "foundation/CoverImageHelper.h"

#include <gtest/gtest.h>

using namespace songtrees;

namespace
{
    using Edit = std::function<void (juce::ValueTree first, juce::ValueTree second)>;

    juce::ValueTree child (juce::ValueTree song, const char* mode, const char* type)
    {
        return SongEntry::getChildOfMode (song, type, mode);
    }

    juce::ValueTree sound (juce::ValueTree song, const char* mode)
    {
        return SongEntry::getSoundPresetChild (SongEntry::getModeChildVT (song, mode));
    }

    juce::ValueTree voice (juce::ValueTree song, const juce::Identifier& type, int index)
    {
        const auto kit = sound (song, "Drums");
        for (const auto& v : kit)
            if (v.hasType (type) && (int) v["index"] == index)
                return v;
        return {};
    }

    // A parameter of a patch or voice, not its "index" or "mode".
    juce::Identifier firstParameter (const juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (tree.getPropertyName (i) != juce::Identifier ("index") && tree.getPropertyName (i) != juce::Identifier ("mode"))
                return tree.getPropertyName (i);
        return {};
    }

    void bump (juce::ValueTree tree)
    {
        const auto id = firstParameter (tree);
        tree.setProperty (id, (int) tree[id] + 1, nullptr);
    }

    void setTuning (juce::ValueTree song, const char* mode, const char* notes)
    {
        child (song, mode, "TuningEntry").setProperty (TuningEntry::TuningPropertyId, notes, nullptr);
    }

    void renameMode (juce::ValueTree song, const char* from, const char* to)
    {
        SongEntry::getModeChildVT (song, from).setProperty (SongEntry::NamePropertyId, to, nullptr);
    }

    juce::String base64OfBytes (int count, juce::uint8 start)
    {
        juce::MemoryBlock bytes ((size_t) count);
        for (int i = 0; i < count; ++i)
            bytes[(size_t) i] = (char) (start + i);
        return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
    }

    struct Pair
    {
        const char* label;
        Edit edit;  // applied to the first song and to the second before it is written out
        bool equal;
    };

    std::vector<Pair> pairs()
    {
        return {
            { "the same content", [] (auto, auto) {}, true },

            // Not compared.
            { "preset names on SoundPreset", [] (auto, auto s) {
                  SongEntry::getModeChildVT (s, "Bass").getChildWithName ("SoundPreset").setProperty ("name", "Other", nullptr); }, true },
            { "quantisation and volume", [] (auto f, auto s) {
                  SongEntry::getModeChildVT (s, "Chords").setProperty (SongEntry::ModeQuantizePropertyId, 2, nullptr);
                  SongEntry::getModeChildVT (f, "Lead").setProperty (SongEntry::ModeVolumePropertyId, 200, nullptr); }, true },
            { "song key, description, tags and cover", [] (auto, auto s) {
                  s.getChildWithName ("TuningEntry").setProperty (TuningEntry::KeyPropertyId, "Eb", nullptr);
                  s.setProperty (SongEntry::DescriptionPropertyId, "other", nullptr);
                  s.setProperty (SongEntry::TagListPropertyId, "#x", nullptr);
                  s.setProperty (CoverImageHelper::CoverImagePropertyId, "iVBORw0KGgo=", nullptr); }, true },
            { "curve record names", [] (auto, auto s) {
                  child (s, "Bass", "BezierCurvesEntry").setProperty ("name", "Mine", nullptr); }, true },
            { "modes only the second song has", [] (auto, auto s) {
                  auto extra = SongEntry::getModeChildVT (s, "Lead").createCopy();
                  extra.setProperty (SongEntry::NamePropertyId, "Extra", nullptr);
                  bump (SongEntry::getSoundPresetChild (extra));
                  s.appendChild (extra, nullptr); }, true },

            // Sound.
            { "a drum voice parameter", [] (auto, auto s) { bump (voice (s, MivuDrumPatch::DrumPatchId, 2)); }, false },
            { "a shaker parameter", [] (auto, auto s) {
                  bump (sound (s, "Drums").getChildWithName (MivuShakerPatch::ShakerPatchId)); }, false },
            { "drums spelt in lower case compare the kit's own properties", [] (auto f, auto s) {
                  renameMode (f, "Drums", "drums");
                  renameMode (s, "Drums", "drums");
                  bump (voice (s, MivuDrumPatch::DrumPatchId, 2)); }, true },
            { "drum 4 without counterpart", [] (auto, auto s) {
                  voice (s, MivuDrumPatch::DrumPatchId, 4).setProperty ("index", 9, nullptr); }, false },
            { "a surplus cymbal in the second kit", [] (auto, auto s) {
                  auto kit = sound (s, "Drums");
                  auto extra = voice (s, MivuCymbalPatch::CymbalPatchId, 0).createCopy();
                  extra.setProperty ("index", 7, nullptr);
                  kit.appendChild (extra, nullptr); }, true },
            { "an unknown voice in the first kit", [] (auto f, auto s) {
                  sound (f, "Drums").appendChild (juce::ValueTree ("GongPatch"), nullptr);
                  sound (s, "Drums").appendChild (juce::ValueTree ("GongPatch"), nullptr); }, false },
            { "a melodic parameter", [] (auto, auto s) { bump (sound (s, "Chords")); }, false },
            { "one more property in the second patch", [] (auto, auto s) {
                  sound (s, "Bass").setProperty ("extraParameter", 1, nullptr); }, true },
            { "one more property in the first patch", [] (auto f, auto) {
                  sound (f, "Bass").setProperty ("extraParameter", 1, nullptr); }, false },
            { "no patch in the second song", [] (auto, auto s) {
                  SongEntry::getModeChildVT (s, "Lead").getChildWithName ("SoundPreset").removeAllChildren (nullptr); }, false },

            // Tunings: over the first list, the second reading 0 past its end.
            { "36,38,42 against 36,38,42,45", [] (auto f, auto s) { setTuning (f, "Bass", "36,38,42"); setTuning (s, "Bass", "36,38,42,45"); }, true },
            { "36,38,42,0 against 36,38,42", [] (auto f, auto s) { setTuning (f, "Bass", "36,38,42,0"); setTuning (s, "Bass", "36,38,42"); }, true },
            { "empty against 36", [] (auto f, auto s) { setTuning (f, "Bass", ""); setTuning (s, "Bass", "36"); }, true },
            { "36 against empty", [] (auto f, auto s) { setTuning (f, "Bass", "36"); setTuning (s, "Bass", ""); }, false },
            { "spaces after the commas", [] (auto f, auto s) { setTuning (f, "Bass", "36, 38, 42"); setTuning (s, "Bass", "36,38,42"); }, true },
            { "another note", [] (auto f, auto s) { setTuning (f, "Lead", "60,62"); setTuning (s, "Lead", "60,63"); }, false },

            // Curves.
            { "curve data", [] (auto, auto s) {
                  child (s, "Lead", "BezierCurvesEntry").setProperty ("bezierCurvesData", base64OfBytes (256, 3), nullptr); }, false },
            { "curve sets both of a wrong size reset alike", [] (auto f, auto s) {
                  child (f, "Lead", "BezierCurvesEntry").setProperty ("bezierCurvesData", base64OfBytes (255, 1), nullptr);
                  child (s, "Lead", "BezierCurvesEntry").setProperty ("bezierCurvesData", base64OfBytes (257, 9), nullptr); }, true },
            { "gesture assignments", [] (auto, auto s) {
                  child (s, "Bass", "GestureCurveAssignmentsEntry").setProperty ("curveAssignmentsData", "AQ==", nullptr); }, false },
            { "event assignments", [] (auto f, auto) {
                  child (f, "Drums", "EventCurveAssignmentsEntry").setProperty ("curveAssignmentsData", "", nullptr); }, false },

            // Modifiers: only the active ones, in order.
            { "inactive modifier slots", [] (auto, auto s) {
                  auto inactive = child (s, "Chords", "ModifierList").getChild (1);
                  inactive.setProperty (ModifierEntry::ModifierDataPropertyId, "changed", nullptr);
                  auto extra = inactive.createCopy();
                  child (s, "Chords", "ModifierList").appendChild (extra, nullptr); }, true },
            { "other modifier uuids and indexes", [] (auto, auto s) {
                  auto active = child (s, "Chords", "ModifierList").getChild (0);
                  active.setProperty (ModifierEntry::UuidPropertyId, "x", nullptr);
                  active.setProperty (ModifierEntry::ChainIndexPropertyId, 5, nullptr); }, true },
            { "active modifiers in another order", [] (auto, auto s) {
                  child (s, "Chords", "ModifierList").moveChild (0, 2, nullptr); }, false },
            { "one more active modifier", [] (auto, auto s) {
                  auto list = child (s, "Bass", "ModifierList");
                  list.appendChild (list.getChild (0).createCopy(), nullptr); }, false },

            // Seekers and patterns.
            { "seeker data", [] (auto, auto s) { child (s, "Bass", "SeekerList").getChild (1).setProperty ("seekerData", "x", nullptr); }, false },
            { "one more seeker", [] (auto, auto s) { child (s, "Bass", "SeekerList").appendChild (SeekerEntry::create(), nullptr); }, false },
            { "seeker uuids", [] (auto, auto s) { child (s, "Bass", "SeekerList").getChild (1).setProperty ("seekerUuid", "y", nullptr); }, true },
            { "pattern data", [] (auto, auto s) { child (s, "Lead", "PatternList").getChild (3).setProperty ("patternData", "x", nullptr); }, false },
            { "pattern names and durations", [] (auto, auto s) {
                  auto slot = child (s, "Lead", "PatternList").getChild (3);
                  slot.setProperty ("name", "x", nullptr);
                  slot.setProperty ("patternDuration", 4, nullptr); }, true },
            { "a short pattern bank is topped up before counting", [] (auto, auto s) {
                  auto list = child (s, "Lead", "PatternList");
                  while (list.getNumChildren() > 10)  // the slots past 9 hold no data
                      list.removeChild (list.getNumChildren() - 1, nullptr); }, true },

            // Loops.
            { "loop events", [] (auto, auto s) { child (s, "Chords", "LoopData").setProperty ("eventData", "AA==", nullptr); }, false },
            { "loop write index", [] (auto, auto s) { child (s, "Chords", "LoopData").setProperty ("writeIndex", 13, nullptr); }, false },
            { "loop bars 65536 against 0", [] (auto f, auto s) {
                  child (f, "Chords", "LoopData").setProperty ("nBars", 65536, nullptr);
                  child (s, "Chords", "LoopData").setProperty ("nBars", 0, nullptr); }, true },
            { "loop checksum case", [] (auto, auto s) { child (s, "Chords", "LoopData").setProperty ("eventDataCrc", "1A2B3C4D", nullptr); }, true },
            { "loop checksum", [] (auto, auto s) { child (s, "Chords", "LoopData").setProperty ("eventDataCrc", "1a2b3c4e", nullptr); }, false },

            // Missing records and modes.
            { "no seeker list in the second song", [] (auto, auto s) {
                  auto mode = SongEntry::getModeChildVT (s, "Bass");
                  mode.removeChild (mode.getChildWithName ("SeekerList"), nullptr); }, false },
            { "no loop in the first song", [] (auto f, auto) {
                  auto mode = SongEntry::getModeChildVT (f, "Lead");
                  mode.removeChild (mode.getChildWithName ("LoopData"), nullptr); }, false },
            { "Lead without counterpart", [] (auto, auto s) { renameMode (s, "Lead", "Solo"); }, false },
        };
    }

    // The first song in memory, the edit buffer's; the second read from its
    // file text, the library's.
    bool compare (const Pair& pair, int stopRule)
    {
        auto first = fullSong();
        auto second = fullSong();
        // Same modifier uuids on both sides: only the kind of modifier counts.
        second.copyPropertiesAndChildrenFrom (first, nullptr);
        pair.edit (first, second);

        SongEntry a, b;
        a.wrap (first);
        b.wrap (fromText (fileText (second)));
        return SongEntry::compareSongModeData (a, b, juce::ValueTree ("Runtime"), SongEntry::CompareOptions (stopRule));
    }

    int patternCounts (juce::ValueTree song)
    {
        int total = 0;
        SongEntry::forEachMode (song, [&total] (juce::ValueTree mode)
        {
            total = total * 100 + mode.getChildWithName ("PatternList").getNumChildren();
            return true;
        });
        return total;
    }

    void shortenPatternBanks (juce::ValueTree song, int slots)
    {
        SongEntry::forEachMode (song, [slots] (juce::ValueTree mode)
        {
            auto list = mode.getChildWithName ("PatternList");
            while (list.getNumChildren() > slots)
                list.removeChild (list.getNumChildren() - 1, nullptr);
            return true;
        });
    }
}

TEST (SongComparison, SongPairsUnderBothStopRules)
{
    for (const int stopRule : { 1, 0 })
        for (const auto& pair : pairs())
            EXPECT_EQ (compare (pair, stopRule), pair.equal) << pair.label << ", stop rule " << stopRule;
}

TEST (SongComparison, AdoptedRecordsAreRepairedInBothSongs)
{
    for (const int stopRule : { 1, 0 })
    {
        SCOPED_TRACE (stopRule);
        auto first = fullSong();
        shortenPatternBanks (first, 5);
        SongEntry::forEachMode (first, [] (juce::ValueTree mode)
        {
            mode.getChildWithName ("BezierCurvesEntry").setProperty ("bezierCurvesData", "", nullptr);
            return true;
        });
        auto second = fromText (fileText (first));

        SongEntry a, b;
        a.wrap (first);
        b.wrap (second);
        EXPECT_TRUE (SongEntry::compareSongModeData (a, b, {}, stopRule));

        for (const auto& song : { first, second })
        {
            EXPECT_EQ (patternCounts (song), 12121212);
            SongEntry::forEachMode (song, [] (juce::ValueTree mode)
            {
                EXPECT_EQ (mode.getChildWithName ("BezierCurvesEntry")["bezierCurvesData"].toString(),
                           BezierCurvesEntry::getDefaultBeziderCurvesString());
                return true;
            });
        }
    }
}

TEST (SongComparison, StopRuleOneReadsNothingAfterTheFirstDifference)
{
    struct Case { int stopRule; int patternCounts; };
    for (const auto& c : { Case { 1, 5050505 }, Case { 0, 12121212 } })
    {
        SCOPED_TRACE (c.stopRule);
        auto first = fullSong();
        shortenPatternBanks (first, 5);
        auto second = first.createCopy();
        bump (voice (second, MivuDrumPatch::DrumPatchId, 0));
        second = fromText (fileText (second));

        SongEntry a, b;
        a.wrap (first);
        b.wrap (second);
        EXPECT_FALSE (SongEntry::compareSongModeData (a, b, {}, c.stopRule));

        // The Drums difference comes before its own pattern item.
        EXPECT_EQ (patternCounts (first), c.patternCounts);
        EXPECT_EQ (patternCounts (second), c.patternCounts);
    }
}

TEST (SongComparison, KitComparisonVoiceByVoice)
{
    const auto song = fullSong();
    const auto kit = sound (song, "Drums");

    struct Case { const char* label; std::function<void (juce::ValueTree first, juce::ValueTree second)> edit; bool equal; };
    const Case cases[] = {
        { "same kit", [] (auto, auto) {}, true },
        { "voices in another order", [] (auto, auto s) { s.moveChild (0, 4, nullptr); }, true },
        { "kit properties differ", [] (auto, auto s) { s.setProperty ("volume", 3, nullptr); }, true },
        { "a cymbal without index in the second kit", [] (auto, auto s) {
              for (auto v : s) if (v.hasType (MivuCymbalPatch::CymbalPatchId) && (int) v["index"] == 1) v.removeProperty ("index", nullptr); }, false },
        { "no shaker in the second kit", [] (auto, auto s) {
              s.removeChild (s.getChildWithName (MivuShakerPatch::ShakerPatchId), nullptr); }, false },
        { "two voices differ", [] (auto, auto s) {
              bump (s.getChild (0));
              bump (s.getChild (1)); }, false },
    };

    for (const auto& c : cases)
    {
        for (const int stopRule : { 1, 0 })
        {
            auto first = kit.createCopy();
            auto second = kit.createCopy();
            c.edit (first, second);
            EXPECT_EQ (SongEntry::compareSongPreset (first, fromText (fileText (second)), stopRule), c.equal)
                << c.label << ", stop rule " << stopRule;
        }
    }
}
