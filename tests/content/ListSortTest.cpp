// Sorting a library list by name: the fewest moves, and one announcement for
// the wrappers that ask for it.

#include "content/ChildListWrapper.h"
#include "content/EntryFileNames.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Identifier entryType ("Entry"), listType ("List");

    class TestList : public ChildListWrapper
    {
    public:
        TestList() : ChildListWrapper (listType) {}
        void initValueTree() override {}
    };

    // What a plain listener of the list hears.
    struct MoveCounter : public juce::ValueTree::Listener
    {
        int moves = 0;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { ++moves; }
    };

    juce::ValueTree listOf (const juce::StringArray& names)
    {
        juce::ValueTree list (listType);
        for (auto& name : names)
            list.appendChild (juce::ValueTree (entryType, { { "name", name } }), nullptr);
        return list;
    }

    juce::StringArray namesOf (const juce::ValueTree& list)
    {
        juce::StringArray names;
        for (const auto& child : list)
            names.add (child["name"].toString());
        return names;
    }
}

TEST (ListSort, MovesOnlyWhatIsOutOfPlaceAndTellsAWrapperOnce)
{
    struct Case
    {
        const char* what;
        juce::StringArray before;
        int moves;
    };

    const Case cases[] = {
        { "already sorted", { "A", "B", "C", "D" }, 0 },
        { "a new entry at the end that belongs first", { "B", "C", "D", "A" }, 1 },
        { "the first renamed so it belongs last", { "E", "B", "C", "D" }, 1 },
        { "two new entries at the end", { "B", "D", "F", "E", "A" }, 2 },
        { "reversed", { "D", "C", "B", "A" }, 3 },
        { "by character code: upper case first", { "b", "a", "B" }, 2 },
        { "equal names stay as they are", { "A", "A", "B", "A" }, 1 },
        { "runs out of order", { "E", "F", "C", "D", "A", "B" }, 4 },
        { "equal names in two runs keep their order", { "B", "A", "B", "A" }, 2 },
        { "empty", {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto list = listOf (c.before);
        std::vector<juce::ValueTree> entries (list.begin(), list.end());

        MoveCounter plain;
        list.addListener (&plain);

        TestList coalescing, single;
        coalescing.wrap (list);
        single.wrap (list);
        std::vector<std::vector<int>> reorderings;
        int coalescingMoves = 0, singleMoves = 0;
        coalescing.onChildrenReordered = [&] (const std::vector<int>& previous) { reorderings.push_back (previous); };
        coalescing.onChildOrderChanged = [&] (int, int) { ++coalescingMoves; };
        single.onChildOrderChanged = [&] (int, int) { ++singleMoves; };
        coalescing.startListening();
        single.startListening();

        EntryFileNames::sortByName (list);

        auto expected = c.before;
        std::sort (expected.begin(), expected.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
        EXPECT_EQ (namesOf (list), expected);
        EXPECT_EQ (plain.moves, c.moves);
        EXPECT_EQ (singleMoves, c.moves) << "a wrapper without the bulk callback hears every move";
        EXPECT_EQ (coalescingMoves, 0);

        if (c.moves == 0)
        {
            EXPECT_TRUE (reorderings.empty()) << "nothing moved, nothing told";
        }
        else
        {
            ASSERT_EQ (reorderings.size(), 1u);
            ASSERT_EQ (reorderings[0].size(), entries.size());
            for (size_t j = 0; j < entries.size(); ++j)
                EXPECT_EQ (list.getChild ((int) j), entries[(size_t) reorderings[0][j]]) << "new index " << j;
        }

        if (juce::String (c.what) == "equal names stay as they are")
            EXPECT_EQ (list.getChild (0), entries[0]);
        if (juce::String (c.what) == "equal names in two runs keep their order")
            EXPECT_EQ (std::vector<juce::ValueTree> (list.begin(), list.end()),
                       (std::vector<juce::ValueTree> { entries[1], entries[3], entries[0], entries[2] }));

        list.removeListener (&plain);
    }
}

TEST (ListSort, AWrapperGoneDuringTheSortIsNotCalled)
{
    auto list = listOf ({ "C", "B", "A" });
    std::unique_ptr<TestList> wrappers[2] { std::make_unique<TestList>(), std::make_unique<TestList>() };
    int calls = 0;

    // Whichever is told first drops the other.
    for (int i = 0; i < 2; ++i)
    {
        wrappers[i]->wrap (list);
        wrappers[i]->onChildrenReordered = [&, other = 1 - i] (const std::vector<int>&)
        {
            ++calls;
            wrappers[other].reset();
        };
        wrappers[i]->startListening();
    }

    EntryFileNames::sortByName (list);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (namesOf (list), juce::StringArray ("A", "B", "C"));

    // Afterwards a single move is heard as such again.
    auto& kept = wrappers[0] != nullptr ? *wrappers[0] : *wrappers[1];
    int moves = 0;
    kept.onChildOrderChanged = [&] (int, int) { ++moves; };
    list.moveChild (0, 2, nullptr);
    EXPECT_EQ (moves, 1);
    EXPECT_EQ (calls, 1);
}

TEST (ListSort, LargeListsMoveOnlyTheNewcomers)
{
    // 5000 sorted entries and 50 appended in no order: 50 moves.
    juce::StringArray names;
    for (int i = 0; i < 5000; ++i)
        names.add ("Song " + juce::String (i * 2).paddedLeft ('0', 6));
    for (int i = 0; i < 50; ++i)
        names.add ("Song " + juce::String (((i * 7919) % 5000) * 2 + 1).paddedLeft ('0', 6));

    auto list = listOf (names);
    MoveCounter plain;
    list.addListener (&plain);
    EntryFileNames::sortByName (list);
    list.removeListener (&plain);

    EXPECT_EQ (plain.moves, 50);
    for (int i = 1; i < list.getNumChildren(); ++i)
        ASSERT_LT (list.getChild (i - 1)["name"].toString().compare (list.getChild (i)["name"].toString()), 0) << i;
}
