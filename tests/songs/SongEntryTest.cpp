#include "SongTrees.h"

#include "content/PresetEntry.h"
#include "content/TuningEntry.h"
#include "device/MivuKitPatch.h"
#include "device/MivuLoopData.h"
#include "device/MivuProperties.h"
#include "device/MivuSynthPatch.h"
#include "foundation/CoverImageHelper.h"

#include <gtest/gtest.h>

using namespace songtrees;

namespace
{
    const juce::StringArray modeChildren { "SoundPreset", "TuningEntry", "BezierCurvesEntry",
                                           "GestureCurveAssignmentsEntry", "EventCurveAssignmentsEntry",
                                           "ModifierList", "SeekerList", "PatternList", "LoopData" };

    juce::File fixtureFile (const char* name)
    {
        return juce::File (MIVU_SONG_FIXTURES_DIR).getChildFile (name);
    }
}

TEST (SongEntry, NewSongFileShape)
{
    const auto xml = juce::parseXML (fileText (newSong()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("SongEntry"));
    EXPECT_EQ (attributeNames (*xml), juce::StringArray ({ "name", "tempo", "tagList", "description", "coverImage",
                                                           "coverImageHash", "readOnly" }));
    EXPECT_EQ (xml->getStringAttribute ("tempo"), "120.0");
    EXPECT_EQ (xml->getStringAttribute ("readOnly"), "0");
    for (const auto* empty : { "name", "tagList", "description", "coverImage", "coverImageHash" })
        EXPECT_EQ (xml->getStringAttribute (empty), "") << empty;

    const auto song = juce::ValueTree::fromXml (*xml);
    EXPECT_EQ (childTypes (song), juce::StringArray ({ "TuningEntry", "Mode", "Mode", "Mode", "Mode" }));
    EXPECT_EQ (song.getChild (0)[TuningEntry::TypePropertyId].toString(), "tonal");

    struct ModeCase { const char* name; const char* patch; const char* tuningType; };
    const ModeCase modes[] = {
        { "Drums",  "KitPatch",   "percussion" },
        { "Bass",   "SynthPatch", "tonal" },
        { "Chords", "SynthPatch", "tonal" },
        { "Lead",   "SynthPatch", "tonal" },
    };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (modes[i].name);
        const auto* modeXml = xml->getChildElement (i + 1);
        EXPECT_EQ (attributeNames (*modeXml), juce::StringArray ({ "name", "quantizationMode" }));
        EXPECT_EQ (modeXml->getStringAttribute ("name"), modes[i].name);
        EXPECT_EQ (modeXml->getStringAttribute ("quantizationMode"), "0");

        const auto mode = song.getChild (i + 1);
        EXPECT_EQ (childTypes (mode), modeChildren);

        const auto sound = mode.getChild (0);
        EXPECT_EQ (sound[PresetEntry::NamePropertyId].toString(), "");
        ASSERT_EQ (sound.getNumChildren(), 1);
        const auto patch = sound.getChild (0);
        EXPECT_EQ (patch.getType().toString(), modes[i].patch);
        if (patch.hasType (MivuSynthPatch::SynthPatchId))
            EXPECT_EQ (patch[MivuSynthPatch::ModePropertyId].toString(), modes[i].name);
        else
            EXPECT_EQ (patch.getNumChildren(), MivuKitPatch::numDrums + MivuKitPatch::numCymbals + 1);

        EXPECT_EQ (mode.getChild (1)[TuningEntry::TypePropertyId].toString(), modes[i].tuningType);
        EXPECT_EQ (mode.getChild (2)["name"].toString(), "Default BezierCurves");
        EXPECT_EQ (mode.getChild (7).getNumChildren(), 12);

        const auto loop = mode.getChild (8);
        EXPECT_FALSE (loop.hasProperty ("mode"));
        EXPECT_EQ (loop[MivuLoopData::EventDataCrcPropertyId].toString(), "ffffffff");
    }
}

TEST (SongEntry, TagSetIsSortedAndUnique)
{
    struct Case { const char* tagList; std::set<juce::String> tags; };
    const Case cases[] = {
        { "rock, Pop, rock , pop", { "Pop", "pop", "rock" } },
        { "a,",                    { "", "a" } },
        { "",                      {} },
        { "#x #y",                 { "#x #y" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tagList);
        SongEntry song;
        song.init ({}, true);
        song.setTagList (c.tagList);
        EXPECT_EQ (song.tagSet, c.tags);

        auto stored = throughFile (song.getValueTree());
        SongEntry adopted;
        adopted.wrap (stored);
        EXPECT_EQ (adopted.tagSet, c.tags);

        // A registered song parses a change before its callback runs.
        adopted.startListening();
        std::set<juce::String> seen;
        adopted.onTagListChange = [&] (juce::String) { seen = adopted.tagSet; };
        stored.setProperty (SongEntry::TagListPropertyId, "x", nullptr);
        stored.setProperty (SongEntry::TagListPropertyId, c.tagList, nullptr);
        EXPECT_EQ (seen, c.tags);
    }
}

TEST (SongEntry, ModeAccessMatchesNamesExactly)
{
    SongEntry song;
    song.init ({}, true);

    EXPECT_TRUE (song.getTuningEntry ("Drums").isValid());
    EXPECT_FALSE (song.getTuningEntry ("drums").isValid());
    EXPECT_FALSE (song.getModeChildVT ("Mixer").isValid());

    struct Getter { const char* type; std::function<juce::ValueTree (const juce::String&)> get; };
    const Getter getters[] = {
        { "TuningEntry",                  [&] (const juce::String& m) { return song.getTuningEntry (m); } },
        { "ModifierList",                 [&] (const juce::String& m) { return song.getModifierList (m); } },
        { "SeekerList",                   [&] (const juce::String& m) { return song.getSeekerList (m); } },
        { "BezierCurvesEntry",            [&] (const juce::String& m) { return song.getBezierCurves (m); } },
        { "GestureCurveAssignmentsEntry", [&] (const juce::String& m) { return song.getGestureCurveAssignments (m); } },
        { "EventCurveAssignmentsEntry",   [&] (const juce::String& m) { return song.getEventCurveAssignments (m); } },
        { "LoopData",                     [&] (const juce::String& m) { return song.getLoopData (m); } },
    };
    for (const auto& g : getters)
    {
        SCOPED_TRACE (g.type);
        const auto child = g.get ("Chords");
        EXPECT_EQ (child.getType().toString(), g.type);
        EXPECT_EQ (child.getParent(), song.getModeChildVT ("Chords")) << "a handle into the song";
        EXPECT_FALSE (g.get ("chords").isValid());
    }
    EXPECT_EQ (song.getSoundPresetContents ("Lead")[MivuSynthPatch::ModePropertyId].toString(), "Lead");
    EXPECT_FALSE (song.getSoundPresetContents ("Mixer").isValid());

    // Quantisation is stored as it is, even out of range.
    auto stored = throughFile (song.getValueTree());
    SongEntry read;
    read.wrap (stored);
    SongEntry::getModeChildVT (stored, "Bass").setProperty (SongEntry::ModeQuantizePropertyId, "7", nullptr);
    EXPECT_EQ ((int) read.getModeQuantizeType ("Bass"), 7);
    EXPECT_EQ ((int) read.getModeQuantizeType ("Mixer"), 0);
    read.setModeQuantizeType ("Lead", MivuQuantize::groove);
    EXPECT_EQ ((int) read.getModeQuantizeType ("Lead"), 2);
    read.setModeQuantizeType ("Mixer", MivuQuantize::grid);
    EXPECT_FALSE (read.getModeChildVT ("Mixer").isValid());

    // Preset names: read from the first child, written on "SoundPreset".
    read.setPresetName ("Bass", "Deep");
    EXPECT_EQ (read.getPresetName ("Bass"), "Deep");
    EXPECT_EQ (read.getPresetName ("Mixer"), "");

    // The tuning takes the notes and what follows from them.
    read.setTuning ("Lead", "62, 64, 66, 67, 69, 71, 73, 74");
    EXPECT_EQ (read.getTuningEntry ("Lead")[TuningEntry::KeyPropertyId].toString(), "D");
    read.setTuning ("Lead", "1, 2");
    EXPECT_EQ (read.getTuningEntry ("Lead")[TuningEntry::TuningPropertyId].toString(), "62, 64, 66, 67, 69, 71, 73, 74");
}

TEST (SongEntry, ReadOnlyAndModeVisits)
{
    struct Case { const char* attributes; bool readOnly; };
    const Case cases[] = {
        { "readOnly=\"1\"", true }, { "readOnly=\"0\"", false }, { "", false }, { "readyOnly=\"1\"", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SongEntry::isReadOnly (fromText (juce::String ("<SongEntry ") + c.attributes + "/>")), c.readOnly)
            << c.attributes;
    EXPECT_FALSE (SongEntry::isReadOnly ({}));
    EXPECT_FALSE (SongEntry::isReadOnly (newSong()));

    juce::StringArray visited;
    SongEntry::forEachMode (newSong(), [&] (juce::ValueTree mode)
    {
        visited.add (mode["name"].toString());
        return mode["name"].toString() != "Bass";
    });
    EXPECT_EQ (visited, juce::StringArray ({ "Drums", "Bass" }));
}

TEST (SongEntry, OlderChildOrderReadsTheSame)
{
    // SoundPreset, ModifierList, SeekerList, the curves, PatternList,
    // TuningEntry, LoopData: as older program versions wrote them.
    const auto xml = juce::parseXML (fixtureFile ("older-child-order.song"));
    ASSERT_NE (xml, nullptr);
    const auto stored = juce::ValueTree::fromXml (*xml);
    SongEntry song;
    song.wrap (stored);

    EXPECT_EQ (song.getValueTree()[SongEntry::NamePropertyId].toString(), "Old Tune");
    EXPECT_EQ ((float) song.getValueTree()[SongEntry::TempoPropertyId], 100.0f);
    EXPECT_TRUE (SongEntry::isReadOnly (stored));
    EXPECT_EQ (song.tagSet, std::set<juce::String> ({ "#old", "#tape" }));
    EXPECT_EQ (song.getPresetName ("Bass"), "Warm Bass");
    EXPECT_EQ (song.getSoundPresetContents ("Drums").getType().toString(), "KitPatch");
    EXPECT_EQ (song.getTuningEntry ("Bass")[TuningEntry::TuningPropertyId].toString(), "45, 47, 48, 50, 52, 53, 55, 57");
    EXPECT_EQ ((int) song.getModeQuantizeType ("Bass"), 1);
    EXPECT_EQ (song.getLoopData ("Bass")[MivuLoopData::NBarsPropertyId].toString(), "2");
    EXPECT_EQ (song.getModifierList ("Chords").getType().toString(), "ModifierList");
}

TEST (SongEntry, CallbacksReportSongAndModeChanges)
{
    SongEntry song;
    song.init ({}, true);
    song.startListening();
    juce::StringArray heard;
    song.onNameChange = [&] (juce::String s) { heard.add ("name:" + s); };
    song.onTempoChange = [&] (float t) { heard.add ("tempo:" + juce::String (t)); };
    song.onTagListChange = [&] (juce::String s) { heard.add ("tagList:" + s); };
    song.onDescriptionChange = [&] (juce::String s) { heard.add ("description:" + s); };
    song.onArtistChange = [&] (juce::String s) { heard.add ("artist:" + s); };
    song.onCoverImageChange = [&] (juce::Image image)
    {
        heard.add ("cover:" + juce::String (image.getWidth()) + " hash "
                   + (song.getValueTree()[CoverImageHelper::CoverImageHashPropertyId].toString().isEmpty() ? "empty" : "set"));
    };
    song.onModeQuantizeChange = [&] (juce::String mode, MivuQuantize::QuantizeType type)
    {
        heard.add ("quantize:" + mode + "=" + juce::String ((int) type));
    };

    song.setName ("Tune");
    song.getValueTree().setProperty (SongEntry::TempoPropertyId, "96.5", nullptr);
    song.setTagList ("#a");
    song.setDescription ("slow");
    song.setArtist ("Me");
    song.setModeQuantizeType ("Chords", MivuQuantize::grid);
    song.setPresetName ("Chords", "Glass");
    song.getTuningEntry ("Chords").setProperty (TuningEntry::NamePropertyId, "Minor", nullptr);
    song.getValueTree().setProperty (SongEntry::ReadOnlyPropertyId, true, nullptr);

    juce::Image cover (juce::Image::ARGB, 4, 3, true);
    song.setCoverImage (cover);
    song.setCoverImage ({});

    const juce::StringArray expected {
        "name:Tune", "tempo:96.5", "tagList:#a", "description:slow", "artist:Me", "quantize:Chords=1",
        "cover:4 hash set", "cover:0 hash set",
    };
    EXPECT_EQ (heard, expected) << heard.joinIntoString ("; ");
    EXPECT_EQ (song.getValueTree()[CoverImageHelper::CoverImagePropertyId].toString(), "");
    EXPECT_EQ (song.getValueTree()[CoverImageHelper::CoverImageHashPropertyId].toString(), "");

    // An unchanged quantisation is announced again while the flag is cleared.
    heard.clear();
    song.setModeQuantizeType ("Chords", MivuQuantize::grid);
    {
        const ValueTreeWrapper::ScopedOnlyNotifyOnChange scope (song, false);
        song.setModeQuantizeType ("Chords", MivuQuantize::grid);
    }
    EXPECT_EQ (heard, juce::StringArray ({ "quantize:Chords=1" }));
}

// The device tree takes a song part's preset name from its "SoundPreset".
TEST (SongEntry, DeviceTakesThePartsPresetName)
{
    juce::ValueTree runtime ("Runtime");
    MivuProperties device;
    device.init (runtime, true);

    SongEntry song;
    song.init ({}, true);
    song.setPresetName ("Bass", "Deep");
    song.setPresetName ("Drums", "Brushes");

    device.setPatch (song.getSoundPresetContents ("Bass"));
    device.setPatch (song.getSoundPresetContents ("Drums"));
    EXPECT_EQ (device.getPresetName (MivuMode::bass), "Deep");
    EXPECT_EQ (device.getPresetName (MivuMode::drums), "Brushes");
}
