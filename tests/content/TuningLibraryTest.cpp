#include "content/TuningEntry.h"
#include "content/TuningList.h"
#include "TreeText.h"
#include "TuningLibraryFixture.h"

#include <gtest/gtest.h>

TEST (TuningLibrary, StartUpImportGivesPercussionThenTonal)
{
    RuntimeWithTuningLibrary fixture;
    const auto tree = fixture.library.getValueTree();
    ASSERT_EQ (tree.getParent(), fixture.runtime);
    EXPECT_EQ (tree.getNumProperties(), 0);
    ASSERT_EQ (tree.getNumChildren(), 2);

    struct Case { const char* category; bool keySelection; juce::StringArray names; };
    const Case lists[] = {
        { "percussion", false, { "All Kicks", "Drum Kit", "Electro Kit" } },
        { "tonal", true, { "Major", "Natural Minor", "Harmonic Minor", "Melodic Minor",
                           "Major Pentatonic", "Minor Pentatonic" } },
    };
    for (int i = 0; i < 2; ++i)
    {
        const auto list = tree.getChild (i);
        EXPECT_TRUE (list.hasType (TuningList::TuningListId));
        EXPECT_EQ (list[TuningList::CategoryPropertyId].toString(), lists[i].category);
        EXPECT_EQ ((bool) list[TuningList::KeySelectionPropertyId], lists[i].keySelection);

        juce::StringArray names;
        for (const auto& entry : list)
            names.add (entry[TuningEntry::NamePropertyId].toString());
        EXPECT_EQ (names, lists[i].names);
    }
}

TEST (TuningLibrary, LookupsAreExact)
{
    RuntimeWithTuningLibrary fixture;
    const auto& library = fixture.library;

    struct Case { const char* category; const char* name; const char* properties; };
    const Case cases[] = {
        { "tonal", "Natural Minor", "name=Natural Minor | type=tonal | intervals=P1, M2, m3, P4, P5, m6, m7, P8" },
        { "tonal", "Minor Pentatonic", "name=Minor Pentatonic | type=tonal | intervals=P1, m3, P4, P5, m7, P8, m10, P11" },
        { "percussion", "Drum Kit", "name=Drum Kit" },
        { "tonal", "natural minor", nullptr },
        { "Tonal", "Natural Minor", nullptr },
        { "tonal", "Minor", nullptr },
        { "percussion", "Major", nullptr },
        { "", "", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.category) + "/" + c.name);
        const auto entry = library.getTuningEntry (c.category, c.name);
        if (c.properties == nullptr)
        {
            EXPECT_FALSE (entry.isValid());
            continue;
        }
        ASSERT_TRUE (entry.isValid());
        EXPECT_TRUE (entry.getParent().getParent() == library.getValueTree()) << "the library's own tree";
        EXPECT_EQ (treetext::properties (entry), juce::String (c.properties));
    }

    // Entries carry no notes of their own.
    TuningEntry drumKit;
    drumKit.wrap (library.getTuningEntry ("percussion", "Drum Kit"));
    EXPECT_TRUE (drumKit.getMidiNotes().isEmpty());
    EXPECT_EQ ((int) drumKit.getValueTree()[TuningEntry::OctavePropertyId], 0);

    TuningLibrary empty;
    EXPECT_FALSE (empty.getTuningEntry ("tonal", "Major").isValid());
}

TEST (TuningLibrary, ImportCopiesEveryListAndAnnouncesIt)
{
    RuntimeWithTuningLibrary fixture;
    auto& library = fixture.library;
    library.startListening();
    int added = 0;
    library.onChildAdded = [&] (juce::ValueTree child) { added += child.hasType (TuningList::TuningListId) ? 1 : 100; };

    const auto source = RuntimeWithTuningLibrary::builtInList();
    library.import (source);
    EXPECT_EQ (library.getValueTree().getNumChildren(), 4);
    EXPECT_EQ (added, 2);
    EXPECT_EQ (library.getTuningEntry ("tonal", "Major").getParent(), library.getValueTree().getChild (1));
    EXPECT_NE (library.getValueTree().getChild (2), source.getChild (0)) << "a copy, not the source's tree";

    // A tree holding the library is followed to it; a child that is no list
    // is skipped and the walk goes on, taking a list found inside a child.
    juce::ValueTree holder ("Holder");
    juce::ValueTree wrapped (TuningLibrary::TuningLibraryId);
    holder.appendChild (wrapped, nullptr);
    juce::ValueTree outer ("Outer");
    juce::ValueTree inner (TuningList::TuningListId);
    inner.setProperty (TuningList::CategoryPropertyId, "inner", nullptr);
    outer.appendChild (inner, nullptr);
    wrapped.appendChild (juce::ValueTree ("Other"), nullptr);
    wrapped.appendChild (outer, nullptr);
    juce::ValueTree last (TuningList::TuningListId);
    last.setProperty (TuningList::CategoryPropertyId, "last", nullptr);
    wrapped.appendChild (last, nullptr);

    library.import (holder);
    ASSERT_EQ (library.getValueTree().getNumChildren(), 6);
    EXPECT_EQ (library.getValueTree().getChild (4)[TuningList::CategoryPropertyId].toString(), "inner");
    EXPECT_EQ (library.getValueTree().getChild (5)[TuningList::CategoryPropertyId].toString(), "last");

    // Nothing to import from a tree without a library, nor from the library
    // importing into itself beyond one copy of each list.
    library.import (juce::ValueTree ("Nothing"));
    EXPECT_EQ (library.getValueTree().getNumChildren(), 6);
    library.import (library.getValueTree());
    EXPECT_EQ (library.getValueTree().getNumChildren(), 12);
}

TEST (TuningLibrary, CallbacksHearOwnChildrenOnly)
{
    RuntimeWithTuningLibrary fixture;
    auto tree = fixture.library.getValueTree();

    TuningLibrary library;
    library.wrap (fixture.runtime);
    library.startListening();
    TuningList list;
    list.wrap (tree.getChild (1));
    list.startListening();

    juce::StringArray heard;
    library.onChildAdded = [&] (juce::ValueTree c) { heard.add ("library added " + c.getType().toString()); };
    library.onChildRemoved = [&] (juce::ValueTree c) { heard.add ("library removed " + c.getType().toString()); };
    library.onChildOrderChanged = [&] (int a, int b) { heard.add ("library moved " + juce::String (a) + ">" + juce::String (b)); };
    list.onChildAdded = [&] (juce::ValueTree c) { heard.add ("list added " + c.getType().toString()); };
    list.onChildRemoved = [&] (juce::ValueTree c) { heard.add ("list removed " + c.getType().toString()); };
    list.onChildOrderChanged = [&] (int a, int b) { heard.add ("list moved " + juce::String (a) + ">" + juce::String (b)); };
    list.onCategoryChange = [&] (juce::String s) { heard.add ("category " + s); };
    list.onKeySelectionChange = [&] (bool b) { heard.add (juce::String ("keySelection ") + (b ? "true" : "false")); };

    tree.getChild (1).appendChild (TuningEntry::create ("tonal"), nullptr);
    tree.getChild (1).moveChild (0, 1, nullptr);
    tree.getChild (1).getChild (0).setProperty (TuningList::CategoryPropertyId, "not the list", nullptr);
    tree.getChild (1).setProperty (TuningList::CategoryPropertyId, "scales", nullptr);
    tree.getChild (1).setProperty (TuningList::KeySelectionPropertyId, "false", nullptr);
    tree.moveChild (0, 1, nullptr);
    tree.removeChild (0, nullptr);

    const juce::StringArray expected {
        "list added TuningEntry",
        "list moved 0>1",
        "category scales",
        "keySelection false",
        "library moved 0>1",
        "library removed TuningList",
    };
    EXPECT_EQ (heard, expected);
}

TEST (TuningList, NewListHasEmptyCategoryAndNoKeySelection)
{
    TuningList list;
    list.init ({}, true);
    EXPECT_EQ (treetext::properties (list.getValueTree()), "category= | keySelection=0");
}
