#include "content/BezierCurvesEntry.h"
#include "content/PresetEntry.h"
#include "content/TuningEntry.h"
#include "device/MivuKitPatch.h"
#include "device/MivuSynthPatch.h"
#include "foundation/CoverImageHelper.h"
#include "TreeText.h"

#include <gtest/gtest.h>

namespace
{
    juce::ValueTree newPreset()
    {
        PresetEntry preset;
        preset.init ({}, true);
        return preset.getValueTree();
    }

    // The preset as a file holds it: written the way the folder monitor
    // writes it, then parsed back.
    std::unique_ptr<juce::XmlElement> asFile (const juce::ValueTree& tree)
    {
        return juce::parseXML (tree.createXml()->toString());
    }

    juce::ValueTree fixture (const char* name)
    {
        const auto file = juce::File (MIVU_CONTENT_FIXTURES_DIR).getChildFile (name);
        const auto xml = juce::parseXML (file);
        EXPECT_NE (xml, nullptr) << file.getFullPathName();
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    juce::StringArray childTypes (const juce::ValueTree& tree)
    {
        juce::StringArray types;
        for (const auto& child : tree)
            types.add (child.getType().toString());
        return types;
    }

    juce::String pngBase64 (const juce::Image& image)
    {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        return juce::Base64::toBase64 (png.getData(), png.getDataSize());
    }

    juce::Image smallImage (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 3, 2, true);
        image.setPixelAt (0, 0, colour);
        image.setPixelAt (2, 1, juce::Colours::white);
        return image;
    }
}

TEST (PresetEntry, NewPresetFileHasItsPropertiesAndChildrenInOrder)
{
    const auto xml = asFile (newPreset());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PresetEntry"));

    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i));
    EXPECT_EQ (attributes, juce::StringArray ({ "name", "description", "tagList", "coverImage", "coverImageHash", "uuid" }));
    for (const auto* empty : { "name", "description", "tagList", "coverImage", "coverImageHash" })
        EXPECT_EQ (xml->getStringAttribute (empty), "") << empty;

    const auto uuid = xml->getStringAttribute ("uuid");
    EXPECT_EQ (uuid.length(), 32);
    EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef")) << uuid;
    EXPECT_EQ (uuid[12], '4') << "a version 4 UUID";
    EXPECT_NE (uuid, newPreset()[PresetEntry::UuidPropertyId].toString());

    const auto tree = juce::ValueTree::fromXml (*xml);
    EXPECT_EQ (childTypes (tree), juce::StringArray ({ "SoundPreset", "TuningEntry", "ModifierList", "SeekerList",
                                                       "BezierCurvesEntry", "GestureCurveAssignmentsEntry",
                                                       "EventCurveAssignmentsEntry", "PatternList" }));

    const auto sound = tree.getChild (0);
    EXPECT_EQ (treetext::properties (sound), "name=");
    EXPECT_EQ (sound.getNumChildren(), 0);
    EXPECT_EQ (tree.getChild (1)[TuningEntry::TypePropertyId].toString(), "tonal");
    EXPECT_EQ (tree.getChild (2).getNumChildren(), 0);
    EXPECT_EQ (tree.getChild (3).getNumChildren(), 0);
    EXPECT_EQ (tree.getChild (4)["name"].toString(), "Default BezierCurves");
    EXPECT_EQ (tree.getChild (7).getNumChildren(), 12);
}

TEST (PresetEntry, TagsAreTheTrimmedCommaPieces)
{
    struct Case { const char* tagList; std::set<juce::String> tags; };
    const Case cases[] = {
        { "a, b, a",        { "a", "b" } },
        { "a,",             { "", "a" } },
        { "",               {} },
        { "#x #y",          { "#x #y" } },
        { " b ,B,, #Warm ", { "", "#Warm", "B", "b" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tagList);
        auto tree = newPreset();
        tree.setProperty (PresetEntry::TagListPropertyId, c.tagList, nullptr);

        // Adopting a stored preset parses its tags...
        PresetEntry adopted;
        adopted.wrap (treetext::throughXml (tree));
        EXPECT_EQ (adopted.tags, c.tags);

        // ...and so does a change heard by a registered wrapper, before its
        // callback runs and without one.
        PresetEntry listener;
        listener.wrap (newPreset());
        listener.startListening();
        listener.getValueTree().setProperty (PresetEntry::TagListPropertyId, c.tagList, nullptr);
        EXPECT_EQ (listener.tags, c.tags);

        std::set<juce::String> seenInCallback;
        listener.onTagListChange = [&] (juce::String) { seenInCallback = listener.tags; };
        listener.getValueTree().setProperty (PresetEntry::TagListPropertyId, "other", nullptr);
        listener.getValueTree().setProperty (PresetEntry::TagListPropertyId, c.tagList, nullptr);
        EXPECT_EQ (seenInCallback, c.tags);
    }
}

TEST (PresetEntry, OnlyReadOnlyMarksAPresetReadOnly)
{
    struct Case { const char* attributes; bool readOnly; };
    const Case cases[] = {
        { "readyOnly=\"1\"",       false },  // the factory files' spelling
        { "",                      false },
        { "readOnly=\"0\"",        false },
        { "readOnly=\"1\"",        true },
        { "readOnly=\" TRUE \"",   true },
        { "readOnly=\"yes\"",      true },
        { "readOnly=\"2x\"",       true },
    };
    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (juce::String ("<PresetEntry name=\"P\" ") + c.attributes + "/>");
        ASSERT_NE (xml, nullptr);
        const auto tree = juce::ValueTree::fromXml (*xml);
        EXPECT_EQ (ValueTreeWrapper::readValue<bool> (tree, PresetEntry::ReadOnlyPropertyId), c.readOnly) << c.attributes;
    }
}

TEST (PresetEntry, CoverIsDecodedFromItsTextEveryTime)
{
    auto tree = newPreset();
    PresetEntry preset;
    preset.wrap (tree);
    EXPECT_FALSE (preset.getCoverImage().isValid());

    for (const auto* bad : { "not Base64 at all!", "aGVsbG8gd29ybGQ=" /* "hello world" */ })
    {
        tree.setProperty (PresetEntry::CoverImagePropertyId, bad, nullptr);
        EXPECT_FALSE (preset.getCoverImage().isValid()) << bad;
    }

    // A different image cached under the stored key is not used.
    const auto cover = smallImage (juce::Colours::red);
    const juce::int64 key = 0x5eed;
    juce::ImageCache::addImageToCache (smallImage (juce::Colours::blue), key);
    tree.setProperty (CoverImageHelper::CoverImageHashPropertyId, key, nullptr);

    preset.startListening();
    juce::Image heard;
    preset.onCoverImageChange = [&] (juce::Image image) { heard = image; };
    tree.setProperty (PresetEntry::CoverImagePropertyId, pngBase64 (cover), nullptr);

    ASSERT_TRUE (heard.isValid());
    for (const auto& image : { heard, preset.getCoverImage() })
    {
        EXPECT_EQ (image.getBounds(), cover.getBounds());
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red);
        EXPECT_EQ (image.getPixelAt (2, 1), juce::Colours::white);
    }
    EXPECT_NE (preset.getCoverImage(), preset.getCoverImage()) << "decoded afresh, not cached";
}

TEST (PresetEntry, CallbacksReportTheirOwnProperties)
{
    PresetEntry preset;
    preset.wrap (newPreset());
    preset.startListening();
    juce::StringArray heard;
    preset.onNameChange = [&] (juce::String s) { heard.add ("name:" + s); };
    preset.onDescriptionChange = [&] (juce::String s) { heard.add ("description:" + s); };
    preset.onUuidChange = [&] (juce::String s) { heard.add ("uuid:" + s); };
    preset.onTagListChange = [&] (juce::String s) { heard.add ("tagList:" + s); };

    auto tree = preset.getValueTree();
    tree.setProperty (PresetEntry::NamePropertyId, "Deep", nullptr);
    tree.setProperty (PresetEntry::DescriptionPropertyId, "low", nullptr);
    tree.setProperty (PresetEntry::UuidPropertyId, "u", nullptr);
    tree.setProperty (PresetEntry::TagListPropertyId, "#a", nullptr);
    tree.setProperty (PresetEntry::ReadOnlyPropertyId, true, nullptr);
    tree.getChild (0).setProperty (PresetEntry::NamePropertyId, "not the preset's", nullptr);

    EXPECT_EQ (heard, juce::StringArray ({ "name:Deep", "description:low", "uuid:u", "tagList:#a" }));
}

//==============================================================================
namespace
{
    void withSound (juce::ValueTree preset, const juce::Identifier& patchType)
    {
        auto sound = preset.getChildWithName (PresetEntry::SoundPresetChildId);
        if (patchType == MivuKitPatch::KitPatchId)
        {
            MivuKitPatch kit;
            kit.init ({}, true);
            sound.appendChild (kit.getValueTree(), nullptr);
        }
        else
        {
            MivuSynthPatch synth;
            synth.init ({}, true);
            sound.appendChild (synth.getValueTree(), nullptr);
        }
    }

    // Updates a preset as the folder manager does after reading its file,
    // then checks that the result is stable.
    bool updateTwice (juce::ValueTree preset)
    {
        const bool first = PresetEntry::updateStructure (preset);
        const auto afterFirst = preset.createCopy();
        EXPECT_FALSE (PresetEntry::updateStructure (preset)) << "a second run finds nothing to do";
        EXPECT_TRUE (preset.isEquivalentTo (afterFirst));
        return first;
    }
}

TEST (PresetStructureUpdate, CurrentPresetsAreLeftAlone)
{
    for (const auto& type : { MivuSynthPatch::SynthPatchId, MivuKitPatch::KitPatchId })
    {
        SCOPED_TRACE (type.toString());
        auto built = newPreset();
        withSound (built, type);
        auto preset = treetext::throughXml (built);
        const auto before = preset.createCopy();

        if (type == MivuKitPatch::KitPatchId)
        {
            // A new preset's tuning is tonal: a drum kit turns it percussion.
            EXPECT_TRUE (updateTwice (preset));
            EXPECT_EQ (preset.getChildWithName (TuningEntry::TuningId)[TuningEntry::TypePropertyId].toString(), "percussion");
        }
        else
        {
            EXPECT_FALSE (updateTwice (preset));
            EXPECT_TRUE (preset.isEquivalentTo (before));
        }
    }

    // The factory shape: tuning last, "readyOnly" and "mode" on the root.
    auto factory = fixture ("factory-shape.mivupreset");
    const auto before = factory.createCopy();
    EXPECT_FALSE (updateTwice (factory));
    EXPECT_TRUE (factory.isEquivalentTo (before));
    EXPECT_EQ (factory["readyOnly"].toString(), "1");
}

TEST (PresetStructureUpdate, RootKeyMovesIntoANewLastTuning)
{
    auto preset = fixture ("root-key.mivupreset");
    EXPECT_TRUE (updateTwice (preset));

    EXPECT_FALSE (preset.hasProperty ("key"));
    const auto types = childTypes (preset);
    EXPECT_EQ (types.size(), 8);
    EXPECT_EQ (types.indexOf ("TuningEntry"), 7) << types.joinIntoString (", ");
    EXPECT_EQ (treetext::properties (preset.getChild (7)),
               "key=D | name=Major | intervals=P1, M2, M3, P4, P5, M6, M7, P8 | midiOctave=3"
               " | transpositionType=RetainNotes | type=tonal | tuning=62, 64, 66, 67, 69, 71, 73, 74");

    // A key without a tuning: the default tuning now, the move at the next load.
    auto keyOnly = fixture ("root-key.mivupreset");
    keyOnly.removeChild (keyOnly.getChildWithName (TuningEntry::TuningId), nullptr);
    EXPECT_TRUE (PresetEntry::updateStructure (keyOnly));
    EXPECT_EQ (keyOnly["key"].toString(), "D");
    EXPECT_EQ (keyOnly.getChildWithName (TuningEntry::TuningId)[TuningEntry::KeyPropertyId].toString(), "C");
    EXPECT_TRUE (PresetEntry::updateStructure (keyOnly));
    EXPECT_FALSE (keyOnly.hasProperty ("key"));
    EXPECT_FALSE (PresetEntry::updateStructure (keyOnly));
}

TEST (PresetStructureUpdate, BarePresetGetsEveryChildInOrder)
{
    auto preset = fixture ("bare.mivupreset");
    EXPECT_TRUE (updateTwice (preset));

    EXPECT_EQ (childTypes (preset), juce::StringArray ({ "SoundPreset", "TuningEntry", "ModifierList", "SeekerList",
                                                         "BezierCurvesEntry", "GestureCurveAssignmentsEntry",
                                                         "EventCurveAssignmentsEntry", "PatternList" }));
    EXPECT_EQ (treetext::properties (preset),
               "name=Bare | tagList=#old | uuid=0123456789ab4def8123456789abcdef | description=");
    EXPECT_EQ (preset.getChild (1)[TuningEntry::TypePropertyId].toString(), "tonal");
    EXPECT_EQ (preset.getChild (7).getNumChildren(), 12);

    // An empty description is kept as it is.
    auto described = fixture ("factory-shape.mivupreset");
    described.setProperty (PresetEntry::DescriptionPropertyId, "", nullptr);
    EXPECT_FALSE (PresetEntry::updateStructure (described));
}

TEST (PresetStructureUpdate, CurveTablesAreRepairedByTheirRules)
{
    const auto defaultSet = BezierCurvesEntry::getDefaultBeziderCurvesString();
    const auto gestureDefault = juce::String ("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");
    const auto eventDefault = juce::String ("AQEBAQEBAQEBAQEBAQE=");

    // A null table text means the file's own text must stay.
    struct Case { const char* file; bool changed; bool curvesReset; const char* gesture; const char* event; };
    const Case cases[] = {
        { "curves-255-bytes.mivupreset",   true,  true,  nullptr, nullptr },
        { "curves-256-bytes.mivupreset",   false, false, nullptr, nullptr },
        { "curves-257-bytes.mivupreset",   true,  true,  nullptr, nullptr },
        { "curves-not-base64.mivupreset",  true,  true,  nullptr, nullptr },
        { "empty-tables.mivupreset",       true,  false, gestureDefault.toRawUTF8(), eventDefault.toRawUTF8() },
        { "odd-tables.mivupreset",         false, false, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        auto preset = fixture (c.file);
        const auto text = [&preset] (const char* type, const char* id) { return preset.getChildWithName (type)[id].toString(); };
        const auto storedCurves = text ("BezierCurvesEntry", "bezierCurvesData");
        const auto storedGesture = text ("GestureCurveAssignmentsEntry", "curveAssignmentsData");
        const auto storedEvent = text ("EventCurveAssignmentsEntry", "curveAssignmentsData");
        EXPECT_EQ (updateTwice (preset), c.changed);

        EXPECT_EQ (text ("BezierCurvesEntry", "bezierCurvesData"), c.curvesReset ? defaultSet : storedCurves);
        EXPECT_EQ (text ("GestureCurveAssignmentsEntry", "curveAssignmentsData"), c.gesture != nullptr ? c.gesture : storedGesture);
        EXPECT_EQ (text ("EventCurveAssignmentsEntry", "curveAssignmentsData"), c.event != nullptr ? c.event : storedEvent);
    }
    EXPECT_EQ (gestureDefault.length(), 64);
    EXPECT_EQ (eventDefault.length(), 20);
}

TEST (PresetStructureUpdate, TuningTypeFollowsTheSound)
{
    struct Case { const char* sound; const char* tuningType; bool changed; const char* expected; };
    const Case cases[] = {
        { "<SoundPreset><KitPatch/></SoundPreset>",   "tonal",      true,  "percussion" },
        { "<SoundPreset><KitPatch/></SoundPreset>",   "percussion", false, "percussion" },
        { "<SoundPreset><kitPatch/></SoundPreset>",   "percussion", true,  "tonal" },  // exact type only
        { "<SoundPreset><SynthPatch/></SoundPreset>", "percussion", true,  "tonal" },
        { "<SoundPreset/>",                           "percussion", true,  "tonal" },
        { "<SoundPreset/>",                           "",           true,  "tonal" },
        { "",                                         "percussion", false, "percussion" },  // no sound: left
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sound) + " with " + c.tuningType);
        auto preset = fixture ("factory-shape.mivupreset");
        preset.removeChild (preset.getChildWithName (PresetEntry::SoundPresetChildId), nullptr);
        if (juce::String (c.sound).isNotEmpty())
            preset.addChild (juce::ValueTree::fromXml (c.sound), 0, nullptr);
        auto tuning = preset.getChildWithName (TuningEntry::TuningId);
        tuning.setProperty (TuningEntry::TypePropertyId, c.tuningType, nullptr);

        EXPECT_EQ (updateTwice (preset), c.changed);
        EXPECT_EQ (tuning[TuningEntry::TypePropertyId].toString(), c.expected);
    }
}
