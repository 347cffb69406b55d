// The song grid over a real library of 200 songs that fills, re-sorts and is
// searched while the grid is open: each song's tile is built once, and a
// re-sort or a search moves, hides and shows the tiles it has.

#include "gui/browsers/SongBrowserComponent.h"
#include "gui/browsers/SongBrowserEntryComponent.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace
{
    // Counts the tiles it builds and the layouts it does.
    struct CountingSongBrowser : public SongBrowserComponent
    {
        BrowserEntryComponent* createBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistent,
                                                            juce::ValueTree runtime) override
        {
            ++built;
            return SongBrowserComponent::createBrowserEntryComponent (entry, persistent, runtime);
        }

        void resized() override
        {
            ++layouts;
            SongBrowserComponent::resized();
        }

        int built = 0, layouts = 0;
    };

    struct SongGridOverAFillingLibrary : public testing::Test
    {
        static constexpr int songCount = 200;

        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory().wasOk());
            // Names in no order, so the library has sorting to do.
            for (int i = 0; i < songCount; ++i)
                writeSong ("Tune " + juce::String ((i * 37) % songCount).paddedLeft ('0', 3));

            library.init (trees.runtimeRoot, true);
            browser.setSize (975, 560);
            browser.init (trees.persistentRoot, trees.runtimeRoot);
            songs.init (trees.persistentRoot, trees.runtimeRoot, folder.getFullPathName());
        }

        void writeSong (const juce::String& name)
        {
            SongEntry song;
            song.init ({}, true);
            song.setName (name);
            song.setTagList (name.endsWithChar ('7') ? "seven" : "");
            folder.getChildFile (name + SongManager::songFileExtension).replaceWithText (song.getValueTree().createXml()->toString());
        }

        juce::StringArray tileNames() const
        {
            juce::StringArray names;
            for (auto& tile : browser.getTiles())
                if (auto* song = dynamic_cast<SongBrowserEntryComponent*> (tile.get()))
                    names.add (song->nameCaption);
            return names;
        }

        bool gridInNameOrder (int expected) const
        {
            const auto names = tileNames();
            if (names.size() != expected || library.getValueTree().getNumChildren() != expected || songs.isTimerRunning())
                return false;
            for (int i = 1; i < names.size(); ++i)
                if (names[i - 1].compare (names[i]) > 0)
                    return false;
            return true;
        }

        std::vector<BrowserEntryComponent*> tilePointers() const
        {
            std::vector<BrowserEntryComponent*> pointers;
            for (auto& tile : browser.getTiles())
                pointers.push_back (tile.get());
            return pointers;
        }

        mivutest::ScopedTempFolder temp { "mivu-song-grid-updates" };
        juce::File folder = temp.folder.getChildFile (SongManager::SongsFolderName);
        mivutest::TestTrees trees;
        SongLibrary library;
        SongManager songs;
        CountingSongBrowser browser;
    };
}

TEST_F (SongGridOverAFillingLibrary, EachTileIsBuiltOnceAndAReSortMovesTilesWithOneLayout)
{
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return gridInNameOrder (songCount); }, 30000)) << tileNames().joinIntoString ("|");
    mivutest::pumpFor (50);
    EXPECT_EQ (browser.built, songCount) << "the re-sorts while the library filled built no tile again";

    // A rename that sorts the first song last: one move, one layout.
    const auto before = tilePointers();
    browser.layouts = 0;
    library.getValueTree().getChild (0).setProperty (SongEntry::NamePropertyId, "Zed", nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return tileNames()[songCount - 1] == "Zed" && ! songs.isTimerRunning(); }, 5000));
    mivutest::pumpFor (50);
    EXPECT_EQ (browser.built, songCount);
    EXPECT_EQ (browser.layouts, 1);
    auto expected = before;
    std::rotate (expected.begin() + 1, expected.begin() + 2, expected.end());
    EXPECT_TRUE (tilePointers() == expected) << "the renamed song's tile moved to the end, the others up by one";
    EXPECT_TRUE (gridInNameOrder (songCount));

    // A search hides tiles and the next one shows them again, as they were.
    const auto sorted = tilePointers();
    browser.layouts = 0;
    browser.setFilter ("seven");
    EXPECT_EQ (tileNames().size(), 20);
    for (auto& name : tileNames())
        EXPECT_TRUE (name.endsWithChar ('7')) << name;
    browser.setFilter ("tune 1, zed");
    EXPECT_EQ (tileNames().size(), 101);
    browser.setFilter ({});
    EXPECT_TRUE (tilePointers() == sorted);
    EXPECT_EQ (browser.built, songCount) << "every tile had been built; the searches built none";
    EXPECT_EQ (browser.layouts, 3);
    for (auto& tile : browser.getTiles())
        EXPECT_TRUE (tile->isVisible());

    // A file dropped into the folder: its tile is built, comes last, then
    // moves to its place.
    writeSong ("Aardvark");
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return tileNames()[0] == "Aardvark" && gridInNameOrder (songCount + 1); }, 15000))
        << tileNames().joinIntoString ("|");
    EXPECT_EQ (browser.built, songCount + 1);
    auto withNewcomer = tilePointers();
    withNewcomer.erase (withNewcomer.begin() + 1);
    EXPECT_TRUE (withNewcomer == sorted);
}

TEST_F (SongGridOverAFillingLibrary, ASingleMoveMovesOneTile)
{
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return gridInNameOrder (songCount); }, 30000));
    const auto before = tilePointers();
    browser.layouts = 0;

    library.getValueTree().moveChild (5, 0, nullptr);

    auto expected = before;
    std::rotate (expected.begin() + 1, expected.begin() + 6, expected.begin() + 7);
    EXPECT_TRUE (tilePointers() == expected);
    EXPECT_EQ (browser.built, songCount);
    EXPECT_EQ (browser.layouts, 1);
}
