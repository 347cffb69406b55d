#include "content/ModifierEntry.h"
#include "content/SeekerEntry.h"
#include "content/TuningEntry.h"
#include "foundation/CoverImageHelper.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/content/TuningLibraryFixture.h"
#include "tests/support/TreeChangeRecorder.h"

#include <gtest/gtest.h>

namespace
{
    const char* const parts[] = { "Drums", "Bass", "Chords", "Lead" };

    juce::ValueTree newSong()
    {
        SongEntry song;
        song.init ({}, true);
        return song.getValueTree();
    }

    // As the library holds a song: read back from its file, every value text.
    juce::ValueTree throughXml (const juce::ValueTree& tree)
    {
        const auto text = tree.createXml()->toString();
        return juce::ValueTree::fromXml (*juce::parseXML (text));
    }

    // The first patch parameter of a part's patch (below the kit for Drums).
    std::pair<juce::ValueTree, juce::Identifier> firstParameter (SongEntry& song, const juce::String& part)
    {
        auto patch = song.getSoundPresetContents (part);
        if (part == "Drums")
            patch = patch.getChild (0);
        for (int i = 0; i < patch.getNumProperties(); ++i)
            if (auto id = patch.getPropertyName (i); id.toString() != "mode" && id.toString() != "index")
                return { patch, id };
        return {};
    }

    juce::ValueTree entryWith (juce::ValueTree entry, const juce::Identifier& id, const juce::String& data)
    {
        entry.setProperty (id, data, nullptr);
        return entry;
    }

    struct MergeFixture : ::testing::Test
    {
        MergeFixture()
        {
            source.wrap (sourceTree);
            auto storedTree = newSong();
            storedTree.setProperty ("name", "Stored", nullptr);
            destinationTree = throughXml (storedTree);
            destination.wrap (destinationTree);
        }

        void fillSource()
        {
            auto s = sourceTree;
            s.setProperty ("name", "Merged", nullptr);
            s.setProperty ("artist", "Artist", nullptr);
            s.setProperty ("description", "About", nullptr);
            s.setProperty ("tagList", "t1, t2", nullptr);
            s.setProperty ("tempo", 101.5, nullptr);

            int seed = 0;
            for (auto* part : parts)
            {
                ++seed;
                source.setPresetName (part, juce::String ("Preset ") + part);
                source.getModeChildVT (part).setProperty ("quantizationMode", seed % 3, nullptr);
                auto [patch, id] = firstParameter (source, part);
                patch.setProperty (id, 100 + seed, nullptr);

                source.getBezierCurves (part).setProperty ("name", "Curves", nullptr);
                source.getGestureCurveAssignments (part).setProperty ("curveAssignmentsData", "G" + juce::String (seed), nullptr);
                source.getEventCurveAssignments (part).setProperty ("name", "Events", nullptr);

                auto modifiers = source.getModifierList (part);
                modifiers.appendChild (entryWith (ModifierEntry::create(), ModifierEntry::ModifierDataPropertyId, "M1"), nullptr);
                modifiers.appendChild (entryWith (ModifierEntry::create(), ModifierEntry::ModifierDataPropertyId, "M2"), nullptr);
                source.getSeekerList (part).appendChild (entryWith (SeekerEntry::create(), SeekerEntry::SeekerDataPropertyId, "S1"), nullptr);

                auto loop = source.getLoopData (part);
                loop.setProperty ("nBars", seed, nullptr);
                loop.setProperty ("recordStopTime", 1000 * seed, nullptr);
                loop.setProperty ("eventData", "EV" + juce::String (seed), nullptr);
                loop.setProperty ("eventDataCrc", "00ABCDEF", nullptr);
            }
            source.setTuning ("Bass", "36, 38, 40, 41, 43, 45, 47, 48");
            source.setTuning ("Chords", "62, 64, 65, 67, 69, 71, 72, 74");
            source.setTuning ("Lead", "60, 62, 64, 65, 67, 69, 71, 72");
        }

        juce::ValueTree sourceTree = newSong();
        juce::ValueTree destinationTree;
        SongEntry source, destination;
    };
}

TEST_F (MergeFixture, EverySavedValueArrivesAndTheRestStays)
{
    fillSource();
    // The destination's own: volumes, patterns, read-only flag, five modifiers.
    destinationTree.setProperty ("readOnly", "1", nullptr);
    for (auto* part : parts)
    {
        destination.getModeChildVT (part).setProperty ("volume", "180", nullptr);
        destination.getChildOfMode (destinationTree, "PatternList", part).getChild (0).setProperty ("name", "Keep", nullptr);
        for (int i = 0; i < 5; ++i)
            destination.getModifierList (part).appendChild (ModifierEntry::create(), nullptr);
    }

    SongLibrary::updateSong (sourceTree, destinationTree);

    EXPECT_EQ (destinationTree["name"].toString(), "Merged");
    EXPECT_EQ (destinationTree["artist"].toString(), "Artist");
    EXPECT_EQ (destinationTree["description"].toString(), "About");
    EXPECT_EQ (destinationTree["tagList"].toString(), "t1, t2");
    EXPECT_FLOAT_EQ ((float) destinationTree["tempo"], 101.5f);
    EXPECT_EQ (destinationTree["readOnly"].toString(), "1");

    for (auto* part : parts)
    {
        SCOPED_TRACE (part);
        EXPECT_EQ (destination.getPresetName (part), juce::String ("Preset ") + part);
        EXPECT_EQ ((int) destination.getModeQuantizeType (part), (int) source.getModeQuantizeType (part));
        auto [from, fromId] = firstParameter (source, part);
        auto [to, toId] = firstParameter (destination, part);
        EXPECT_EQ ((int) to[toId], (int) from[fromId]);

        EXPECT_EQ (destination.getTuningEntry (part)["tuning"].toString(), source.getTuningEntry (part)["tuning"].toString());
        EXPECT_EQ (destination.getTuningEntry (part)["key"].toString(), source.getTuningEntry (part)["key"].toString());
        for (auto* type : { "BezierCurvesEntry", "GestureCurveAssignmentsEntry", "EventCurveAssignmentsEntry" })
        {
            const auto a = SongEntry::getChildOfMode (sourceTree, type, part);
            const auto b = SongEntry::getChildOfMode (destinationTree, type, part);
            EXPECT_TRUE (a.isEquivalentTo (b)) << type;
        }

        // Two deep copies in place of the five.
        const auto toModifiers = destination.getModifierList (part);
        ASSERT_EQ (toModifiers.getNumChildren(), 2);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE (toModifiers.getChild (i).isEquivalentTo (source.getModifierList (part).getChild (i)));
            EXPECT_FALSE (toModifiers.getChild (i) == source.getModifierList (part).getChild (i));
        }
        EXPECT_EQ (destination.getSeekerList (part).getNumChildren(), 1);

        const auto loop = destination.getLoopData (part);
        EXPECT_EQ (loop["nBars"].toString(), source.getLoopData (part)["nBars"].toString());
        EXPECT_EQ (loop["recordStopTime"].toString(), source.getLoopData (part)["recordStopTime"].toString());
        EXPECT_EQ (loop["eventData"].toString(), source.getLoopData (part)["eventData"].toString());
        EXPECT_EQ (loop["eventDataCrc"].toString(), "abcdef");

        EXPECT_EQ (destination.getModeChildVT (part)["volume"].toString(), "180");
        EXPECT_EQ (destination.getChildOfMode (destinationTree, "PatternList", part).getChild (0)["name"].toString(), "Keep");
    }

    // The copies share nothing with the source.
    source.getModifierList ("Bass").getChild (0).setProperty (ModifierEntry::ModifierDataPropertyId, "changed", nullptr);
    EXPECT_EQ (destination.getModifierList ("Bass").getChild (0)[ModifierEntry::ModifierDataPropertyId].toString(), "M1");
}

TEST_F (MergeFixture, ListenersHearTheDetailsInOrderAndTheNameLast)
{
    fillSource();
    mivutest::TreeChangeRecorder recorder (destinationTree, { "KitPatch", "SynthPatch" });
    SongLibrary::updateMetaData (sourceTree, destinationTree);

    const auto& lines = recorder.lines();
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.back(), "SongEntry.name=Merged");

    const auto indexOf = [&lines] (const std::string& line)
    {
        return (int) (std::find (lines.begin(), lines.end(), line) - lines.begin());
    };
    EXPECT_LT (indexOf ("SongEntry.artist=Artist"), indexOf ("SongEntry.description=About"));
    EXPECT_LT (indexOf ("SongEntry.description=About"), indexOf ("SongEntry.tagList=t1, t2"));
    EXPECT_LT (indexOf ("SongEntry.tagList=t1, t2"), indexOf ("SongEntry.tempo=101.5"));

    // Parts in the order Bass, Chords, Drums, Lead; each preset name before its quantisation.
    EXPECT_EQ (recorder.only ({ "SoundPreset.name" }),
               (std::vector<std::string> { "SoundPreset.name=Preset Bass", "SoundPreset.name=Preset Chords",
                                           "SoundPreset.name=Preset Drums", "SoundPreset.name=Preset Lead" }));
    EXPECT_LT (indexOf ("SoundPreset.name=Preset Bass"), indexOf ("Mode.quantizationMode=2"));
    EXPECT_LT (indexOf ("Mode.quantizationMode=2"), indexOf ("SoundPreset.name=Preset Chords"));

    // Details only: the parts' sounds, loops and lists are not the meta data's.
    EXPECT_TRUE (recorder.only ({ "fold:", "LoopData.", "ModifierList+" }).empty());
    EXPECT_EQ (destination.getModifierList ("Bass").getNumChildren(), 0);
}

TEST_F (MergeFixture, LoopChecksumsArriveInTheDevicesForm)
{
    struct Case { const char* stored; const char* arrives; };
    const Case cases[] = {
        { "FFFFFFFF", "ffffffff" },
        { "00000000", "0" },
        { "", "0" },
        { "0000ABCD", "abcd" },
        { "123456789", "23456789" },
        { "12-34 zz", "1234" },
    };
    for (const auto& c : cases)
    {
        source.getLoopData ("Drums").setProperty ("eventDataCrc", c.stored, nullptr);
        SongLibrary::updateSong (sourceTree, destinationTree);
        EXPECT_EQ (destination.getLoopData ("Drums")["eventDataCrc"].toString(), c.arrives) << c.stored;
    }
}

TEST_F (MergeFixture, CoverImagesTravelAsImagesAndTheHashAsText)
{
    juce::Image cover (juce::Image::RGB, 4, 3, true);
    cover.setPixelAt (1, 1, juce::Colours::red);
    source.setCoverImage (cover);

    SongLibrary::updateMetaData (sourceTree, destinationTree);
    const auto copied = CoverImageHelper::getCoverImage (destinationTree);
    ASSERT_TRUE (copied.isValid());
    EXPECT_EQ (copied.getWidth(), 4);
    EXPECT_EQ (copied.getPixelAt (1, 1).getRed(), 255);
    EXPECT_EQ (destinationTree["coverImageHash"].toString(), sourceTree["coverImageHash"].toString());

    // A source without a cover leaves the image and takes its (empty) hash.
    const auto imageText = destinationTree["coverImage"].toString();
    auto bare = newSong();
    SongLibrary::updateMetaData (bare, destinationTree);
    EXPECT_EQ (destinationTree["coverImage"].toString(), imageText);
    EXPECT_EQ (destinationTree["coverImageHash"].toString(), "");
}

TEST_F (MergeFixture, InvalidTreesChangeNothing)
{
    fillSource();
    const auto before = destinationTree.createCopy();
    SongLibrary::updateSong ({}, destinationTree);
    SongLibrary::updateSong (sourceTree, {});
    SongLibrary::updateMetaData (juce::ValueTree(), destinationTree);
    EXPECT_TRUE (destinationTree.isEquivalentTo (before));
}

TEST_F (MergeFixture, DrumsCopiesAKitAndAnyOtherPartASynthesiser)
{
    // A part outside the mode table still carries a synthesiser patch.
    for (auto* tree : { &sourceTree, &destinationTree })
    {
        juce::ValueTree extra ("Mode");
        extra.setProperty ("name", "Extra", nullptr);
        juce::ValueTree sound ("SoundPreset");
        sound.appendChild (juce::ValueTree ("SynthPatch"), nullptr);
        extra.appendChild (sound, nullptr);
        tree->appendChild (extra, nullptr);
    }
    fillSource();
    auto [bassPatch, bassId] = firstParameter (source, "Bass");
    source.getSoundPresetContents ("Extra").setProperty (bassId, 77, nullptr);

    SongLibrary::updateSong (sourceTree, destinationTree);

    EXPECT_EQ ((int) destination.getSoundPresetContents ("Extra")[bassId], 77);
    auto [kit, kitId] = firstParameter (destination, "Drums");
    auto [sourceKit, sourceKitId] = firstParameter (source, "Drums");
    EXPECT_EQ ((int) kit[kitId], (int) sourceKit[sourceKitId]);
}

namespace
{
    struct TuningFixture : ::testing::Test
    {
        TuningFixture() { song.wrap (songTree); }

        juce::String partTuning (const char* part) { return song.getTuningEntry (part)["tuning"].toString(); }

        RuntimeWithTuningLibrary tunings;
        juce::ValueTree songTree = newSong();
        SongEntry song;
    };
}

TEST_F (TuningFixture, KeyAndScaleSetTheSongAndTheMelodicParts)
{
    const auto drumsBefore = partTuning ("Drums");
    SongLibrary::updateSongTuning (song, 1, "F#", tunings.library.getValueTree());

    const auto songTuning = songTree.getChildWithName ("TuningEntry");
    EXPECT_EQ (songTuning["key"].toString(), "Gb");
    EXPECT_EQ (songTuning["name"].toString(), "Natural Minor");
    EXPECT_EQ (songTuning["tuning"].toString(), "54, 56, 57, 59, 61, 62, 64, 66");
    for (auto* part : { "Bass", "Chords", "Lead" })
        EXPECT_EQ (partTuning (part), "54, 56, 57, 59, 61, 62, 64, 66") << part;
    EXPECT_EQ (partTuning ("Drums"), drumsBefore);
}

TEST_F (TuningFixture, ScaleIndexOtherThanOneIsMajorAndAnUnknownKeyIsEmpty)
{
    struct Case { int scale; const char* key; const char* storedKey; const char* name; };
    const Case cases[] = {
        { 0, "D", "D", "Major" },
        { 2, "C#", "Db", "Major" },
        { -1, "Bb", "Bb", "Major" },
        { 1, "H", "", "Natural Minor" },
    };
    for (const auto& c : cases)
    {
        SongLibrary::updateSongTuning (song, (juce::int8) c.scale, c.key, tunings.runtime);
        const auto songTuning = songTree.getChildWithName ("TuningEntry");
        EXPECT_EQ (songTuning["key"].toString(), c.storedKey) << c.key;
        EXPECT_EQ (songTuning["name"].toString(), c.name) << c.scale;
    }

    const auto before = songTree.createCopy();
    SongLibrary::updateSongTuning (song, 1, "A", {});
    EXPECT_TRUE (songTree.isEquivalentTo (before));
}
