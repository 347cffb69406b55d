#include "content/LoopEntry.h"
#include "content/LoopLibrary.h"
#include "content/LoopList.h"
#include "content/MidiSequenceEntry.h"
#include "foundation/CoverImageHelper.h"

#include <gtest/gtest.h>

namespace
{
    juce::StringArray modesOf (const juce::ValueTree& library)
    {
        juce::StringArray modes;
        for (const auto& list : library)
            modes.add (list[LoopList::ModePropertyId].toString());
        return modes;
    }

    juce::Image smallImage()
    {
        juce::Image image (juce::Image::ARGB, 4, 3, true);
        image.setPixelAt (1, 1, juce::Colours::red);
        return image;
    }
}

TEST (LoopLibrary, BoundAtStartUpItHasAnEmptyListPerModeAndKeepsNewLoops)
{
    juce::ValueTree runtime ("Runtime");
    LoopLibrary library;
    library.init (runtime, true);

    const auto tree = runtime.getChildWithName (LoopLibrary::LoopLibraryId);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree[LoopLibrary::LocationPropertyId].toString(), "");
    EXPECT_EQ (modesOf (tree), (juce::StringArray { "Drums", "Bass", "Chords", "Lead", "Mixer" }));
    for (const auto& list : tree)
        EXPECT_EQ (list.getNumChildren(), 0);

    LoopList bass;
    bass.wrap (tree.getChildWithProperty (LoopList::ModePropertyId, "Bass"));
    bass.createNewLoop ("Groove", 8.0, 120.0, "C major", "rock, pop", "low", {});

    const auto loop = tree.getChildWithProperty (LoopList::ModePropertyId, "Bass").getChild (0);
    EXPECT_EQ (loop[LoopEntry::NamePropertyId].toString(), "Groove");
    EXPECT_EQ (tree.getChildWithProperty (LoopList::ModePropertyId, "Drums").getNumChildren(), 0);

    // A wrapper holding no list drops the loop.
    LoopList none;
    none.createNewLoop ("Lost", 1.0, 90.0, "", "", "", {});
    EXPECT_FALSE (none.isWrapping());
}

TEST (LoopLibrary, ANewLoopHasItsDefaultsAndCreationAlwaysWrites44)
{
    LoopEntry fresh;
    fresh.init ({}, true);
    const auto tree = fresh.getValueTree();

    EXPECT_DOUBLE_EQ ((double) tree[LoopEntry::TempoPropertyId], 0.0);
    EXPECT_DOUBLE_EQ ((double) tree[LoopEntry::LengthPropertyId], 0.0);
    EXPECT_EQ (tree[LoopEntry::TimeSignaturePropertyId].toString(), "0/0");
    for (const auto* id : { &LoopEntry::NamePropertyId, &LoopEntry::KeyPropertyId, &LoopEntry::TagListPropertyId,
                            &LoopEntry::CoverImagePropertyId, &CoverImageHelper::CoverImageHashPropertyId })
    {
        EXPECT_TRUE (tree.hasProperty (*id)) << id->toString();
        EXPECT_EQ (tree[*id].toString(), "") << id->toString();
    }
    EXPECT_FALSE (tree.hasProperty (LoopEntry::DescriptionPropertyId));
    ASSERT_EQ (tree.getNumChildren(), 1);
    const auto sequence = tree.getChild (0);
    EXPECT_EQ (sequence.getType(), MidiSequenceEntry::MidiSequenceId);
    EXPECT_EQ (sequence[MidiSequenceEntry::NamePropertyId].toString(), "");
    EXPECT_EQ (sequence[MidiSequenceEntry::MidiSequencePropertyId].toString(), "");

    juce::ValueTree listTree ("LoopList");
    LoopList list;
    list.wrap (listTree);
    list.createNewLoop ("Copy", 2.0, 100.0, "A minor", "x", "d", {});
    EXPECT_EQ (listTree.getChild (0)[LoopEntry::TimeSignaturePropertyId].toString(), "4/4");
    EXPECT_EQ (listTree.getChild (0)[LoopEntry::DescriptionPropertyId].toString(), "d");
}

TEST (LoopLibrary, TagsAndTimeSignaturesAreReadTheWayTheBrowserNeedsThem)
{
    LoopEntry loop;
    loop.init ({}, true);

    loop.setTagList ("rock, pop, rock");
    EXPECT_EQ (loop.tags, (std::set<juce::String> { "pop", "rock" }));
    loop.setTagList ("a,,A");
    EXPECT_EQ (loop.tags, (std::set<juce::String> { "", "A", "a" }));

    struct Case { const char* text; int numerator, denominator; };
    const Case cases[] = { { "3/4", 3, 4 }, { "7", 7, 0 }, { "", 0, 0 }, { "x/y", 0, 0 }, { "6/8/2", 6, 8 }, { " -5/ 16", -5, 16 } };

    std::pair<int, int> heard { 99, 99 };
    loop.onTimeSignatureChange = [&] (int n, int d) { heard = { n, d }; };
    loop.startListening();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        loop.getValueTree().setProperty (LoopEntry::TimeSignaturePropertyId, c.text, nullptr);
        EXPECT_EQ (heard, std::make_pair (c.numerator, c.denominator));
    }
}

TEST (LoopLibrary, ACoverComesBackFromTheImageCacheAndAnInvalidOneClearsBoth)
{
    LoopEntry loop;
    loop.init ({}, true);
    juce::Image heard;
    loop.onCoverImageChange = [&] (juce::Image image) { heard = image; };
    loop.startListening();

    const auto image = smallImage();
    loop.setCoverImage (image);
    EXPECT_TRUE (heard.isValid());
    EXPECT_EQ (heard.getPixelData(), image.getPixelData());
    EXPECT_TRUE (loop.getValueTree()[LoopEntry::CoverImagePropertyId].toString().isNotEmpty());

    loop.setCoverImage ({});
    EXPECT_EQ (loop.getValueTree()[LoopEntry::CoverImagePropertyId].toString(), "");
    EXPECT_EQ (loop.getValueTree()[CoverImageHelper::CoverImageHashPropertyId].toString(), "");
    EXPECT_FALSE (heard.isValid());
}
