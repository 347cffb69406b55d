#include "gui/browsers/BrowserListComponent.h"
#include "gui/browsers/InfoCardDrawing.h"
#include "gui/browsers/NewEntryComponent.h"
#include "gui/widgets/MivuFonts.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Identifier nameId { "name" };

    struct TestTile : public BrowserEntryComponent
    {
        TestTile (juce::ValueTree e, HandleLookup lookup)
            : BrowserEntryComponent (juce::Colours::grey, std::move (lookup), selectable), entry (e) {}

        juce::ValueTree entry;
        std::vector<int> actions;
        int numItems = 2;

        juce::ValueTree getBrowserEntryVT() override { return entry; }
        void entryPaint (juce::Graphics&, juce::Rectangle<float>) override {}
        void entryResized (juce::Rectangle<int>) override {}
        int getNumMenuItems() override { return numItems; }
        juce::String getMenuItem (int i) override { return "item " + juce::String (i); }
        void doMenuItem (int i) override { actions.push_back (i); }
        void loadEntry() override {}
    };

    // The smallest browser: entries are the children of one tree, matched by
    // the beginning of their lower-cased name, every token asked recorded.
    struct ListBrowser : public BrowserListComponent
    {
        explicit ListBrowser (bool newEntryTile)
        {
            showNewEntryComponent = newEntryTile;
            entryTypeWord = "Thing";
        }

        juce::ValueTree list { "TestList" };
        juce::StringArray tokensAsked;
        int newEntryClicks = 0;

        juce::ValueTree add (const juce::String& name)
        {
            juce::ValueTree entry ("TestEntry");
            entry.setProperty (nameId, name, nullptr);
            list.appendChild (entry, nullptr);
            return entry;
        }

        void newEntryCompClicked() override { ++newEntryClicks; }
        void derivedInit (juce::ValueTree, juce::ValueTree) override { rebuildBrowserEntryList(); }
        void forEachEntry (std::function<void (juce::ValueTree)> visit) override
        {
            for (int i = 0; i < list.getNumChildren(); ++i)
                visit (list.getChild (i));
        }
        bool entryMatchesTag (juce::ValueTree entry, juce::String token) override
        {
            tokensAsked.add (token);
            return entry[nameId].toString().toLowerCase().startsWith (token);
        }
        BrowserEntryComponent* createBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree, juce::ValueTree) override
        {
            return new TestTile (entry, getHandleLookup());
        }

        // Names of the entry tiles in grid order; the new-entry tile as "+".
        juce::StringArray shown() const
        {
            juce::StringArray names;
            for (auto& tile : tiles)
            {
                if (dynamic_cast<NewEntryComponent*> (tile.get()) != nullptr)
                    names.add ("+");
                else
                    names.add (tile->getBrowserEntryVT()[nameId].toString());
            }
            return names;
        }
    };

    // 300 entries, five to a row in cells of 175, a view of 600 px.
    struct TallGrid
    {
        TallGrid()
        {
            for (int i = 0; i < 300; ++i)
                browser.add ("Entry " + juce::String (i));
            browser.setSize (900, 600);
            browser.init ({}, {});
        }

        ListBrowser browser { false };
    };

    juce::StringArray names (std::initializer_list<const char*> items)
    {
        juce::StringArray result;
        for (auto* item : items)
            result.add (item);
        return result;
    }
}

TEST (BrowserFilter, ShowsTheEntriesOfWhichOneTokenMatches)
{
    struct Case
    {
        const char* filter;
        juce::StringArray shown;
        juce::StringArray tokensForBlues; // what was asked of the entry that matches nothing
    };
    const Case cases[] = {
        { "", names ({ "+", "Rock Anthem", "Jazz Night", "Blues" }), {} },
        { ", ,#,", names ({ "+" }), {} },
        { "#Rock, jazz", names ({ "+", "Rock Anthem", "Jazz Night" }), names ({ "rock", "jazz" }) },
        { "  ##BLUES ", names ({ "+", "Blues" }), names ({ "blues" }) },
        { "zzz", names ({ "+" }), names ({ "zzz" }) },
        { "night", names ({ "+" }), names ({ "night" }) },
    };

    for (auto& c : cases)
    {
        ListBrowser browser (true);
        browser.add ("Rock Anthem");
        browser.add ("Jazz Night");
        browser.init ({}, {});
        browser.setSize (900, 600);

        browser.setFilter (c.filter);

        // An entry added after the tiles were built goes through the same
        // filter, to the end of the grid.
        browser.tokensAsked.clear();
        browser.addBrowserEntryComponent (browser.add ("Blues"));

        EXPECT_EQ (browser.shown().joinIntoString ("|"), c.shown.joinIntoString ("|")) << "filter \"" << c.filter << "\"";
        if (! c.shown.contains ("Blues"))
            EXPECT_EQ (browser.tokensAsked.joinIntoString ("|"), c.tokensForBlues.joinIntoString ("|")) << "filter \"" << c.filter << "\"";
    }
}

TEST (BrowserFilter, SearchTokensAreTrimmedStrippedAndLowerCased)
{
    EXPECT_EQ (BrowserListComponent::searchTokens ("#Rock, jazz"), names ({ "rock", "jazz" }));
    EXPECT_EQ (BrowserListComponent::searchTokens (" ,, # , ##"), juce::StringArray());
    EXPECT_EQ (BrowserListComponent::searchTokens ("a#b, #C#"), names ({ "a#b", "c#" }));
}

TEST (BrowserFilter, TagsAreTrimmedItemsNamesAreLowerCasedAndTagsAsStoredOrLowerCased)
{
    using TagCase = BrowserListComponent::TagCase;
    const juce::Identifier tagListId { "tagList" };
    struct Case { const char* tags; const char* name; const char* term; bool asStored; bool lowerCased; };
    const Case cases[] = {
        { "", "Deep Bass", "", true, true },
        { "", "Deep Bass", "DEEP", true, true },          // the term is lower-cased
        { "", "Deep Bass", "bass", false, false },        // a prefix, not a part
        { "  ambient , dark  ", "X", "dark", true, true },
        { "ambient  ,dark", "X", "ambient ", false, false }, // an item ends where its spaces start
        { "Bass, Live", "X", "bass", false, true },
        { "#amb #dark", "X", "amb", false, false },
        { "a,,b,", "X", "b", true, true },
        { "", "", "a", false, false },
        { "été", "Été indien", "été i", false, false },   // a tag is not a name
        { "", "été Indien", "été I", true, true },
        { "Été", "X", "été", false, false },
        { "rock", "Hard Rock", "rockabilly", false, false },
    };
    for (auto& c : cases)
    {
        juce::ValueTree entry ("TestEntry");
        entry.setProperty (nameId, juce::String::fromUTF8 (c.name), nullptr);
        entry.setProperty (tagListId, juce::String::fromUTF8 (c.tags), nullptr);
        const auto term = juce::String::fromUTF8 (c.term);
        EXPECT_EQ (BrowserListComponent::tagOrNameBeginsWith (entry, nameId, tagListId, term, TagCase::asStored), c.asStored)
            << c.tags << " / " << c.name << " / " << c.term;
        EXPECT_EQ (BrowserListComponent::tagOrNameBeginsWith (entry, nameId, tagListId, term, TagCase::lowerCased), c.lowerCased)
            << c.tags << " / " << c.name << " / " << c.term;
    }
}

TEST (BrowserList, RemovesOnlyTheTileOfTheSameTreeObject)
{
    ListBrowser browser (false);
    auto groove = browser.add ("Groove");
    browser.add ("Other");
    browser.init ({}, {});

    const auto twin = groove.createCopy();
    ASSERT_TRUE (twin.isEquivalentTo (groove));
    browser.removeBrowserEntryComponent (twin);
    EXPECT_EQ (browser.shown(), names ({ "Groove", "Other" })) << "an equal copy is another entry";

    std::weak_ptr<BrowserEntryComponent> tile = browser.tiles.front();
    browser.removeBrowserEntryComponent (groove);
    EXPECT_EQ (browser.shown(), names ({ "Other" }));
    EXPECT_TRUE (tile.expired()) << "the grid held the only handle";
    EXPECT_EQ (browser.getNumChildComponents(), 2) << "the overlay and the other tile";
}

TEST (BrowserList, AnAddedTileGoesLastAndMovesNothingUntilLaidOut)
{
    ListBrowser browser (true);
    browser.add ("B");
    browser.add ("C");
    browser.setSize (900, 600);
    browser.init ({}, {});

    std::vector<juce::Rectangle<int>> before;
    for (auto& tile : browser.tiles)
        before.push_back (tile->getBounds());

    // Inserted first in the library, appended last in the grid.
    juce::ValueTree a ("TestEntry");
    a.setProperty (nameId, "A", nullptr);
    browser.list.addChild (a, 0, nullptr);
    browser.addBrowserEntryComponent (a);

    EXPECT_EQ (browser.shown(), names ({ "+", "B", "C", "A" }));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (browser.tiles[i]->getBounds(), before[i]);
    EXPECT_TRUE (browser.tiles.back()->getBounds().isEmpty()) << "not laid out yet";

    browser.resized();
    EXPECT_EQ (browser.tiles.back()->getBounds(), juce::Rectangle<int> (535, 10, 155, 155));
}

TEST (BrowserGrid, LaysTilesOutInRowsOfCellsWithTheirMargin)
{
    ListBrowser browser (true);
    for (int i = 0; i < 9; ++i)
        browser.add ("Entry " + juce::String (i));
    browser.setSize (900, 1000);
    browser.init ({}, {});

    ASSERT_EQ (browser.tiles.size(), 10u);
    EXPECT_EQ (BrowserListComponent::contentHeightFor (900.0f, 10), 350);
    for (size_t i = 0; i < browser.tiles.size(); ++i)
    {
        const int col = (int) i % 5, row = (int) i / 5;
        EXPECT_EQ (browser.tiles[i]->getBounds(), juce::Rectangle<int> (10 + 175 * col, 10 + 175 * row, 155, 155)) << i;
    }
    EXPECT_EQ (browser.scrollOverlay.getBounds(), browser.getLocalBounds());

    // The content is the rows of cells, no more: the scroll ends at the last row.
    struct Case { float width; float side; int perRow; int tiles; int height; };
    const Case cases[] = {
        { 900.0f, 155.0f, 5, 10, 350 },
        { 1100.0f, 155.0f, 6, 1001, 167 * 175 },
        { 300.0f, 70.0f, 3, 1, 90 },     // cells of 90, three a row
        { 300.0f, 70.0f, 3, 5, 180 },
        { 600.0f, 155.0f, 3, 0, 0 },
    };
    for (auto& c : cases)
    {
        EXPECT_FLOAT_EQ (BrowserListComponent::tileSideFor (c.width), c.side);
        EXPECT_EQ (BrowserListComponent::tilesPerRow (c.width), c.perRow) << c.width;
        EXPECT_EQ (BrowserListComponent::contentHeightFor (c.width, c.tiles), c.height) << c.width << " " << c.tiles;
    }
}

TEST (BrowserGrid, AnEmptyListLaysOutNothingNotEvenTheOverlay)
{
    ListBrowser browser (false);
    browser.setSize (900, 600);
    browser.init ({}, {});

    EXPECT_TRUE (browser.tiles.empty());
    EXPECT_TRUE (browser.scrollOverlay.getBounds().isEmpty());

    ListBrowser onlyNew (true);
    onlyNew.setSize (900, 600);
    onlyNew.init ({}, {});
    ASSERT_EQ (onlyNew.tiles.size(), 1u);
    EXPECT_EQ (onlyNew.tiles[0]->getBounds(), juce::Rectangle<int> (10, 10, 155, 155));
}

TEST (BrowserGrid, ShortContentKeepsOffsetZeroAndTheRangeTallContentScrolls)
{
    ListBrowser browser (false);
    for (int i = 0; i < 4; ++i)
        browser.add ("Entry " + juce::String (i));
    browser.setSize (900, 600);
    browser.init ({}, {});

    browser.scrollOverlay.setScrollPosition (50.0); // lays out again
    EXPECT_EQ (browser.tiles[0]->getY(), 10) << "content of 175 px fits in 600";
    EXPECT_EQ (browser.scrollOverlay.getScrollRange(), juce::Range<double> (0.0, 0.0)) << "nothing to scroll";

    for (int i = 4; i < 20; ++i)
        browser.addBrowserEntryComponent (browser.add ("Entry " + juce::String (i)));
    browser.resized();

    // 20 tiles: 4 rows of 175 = 700.
    EXPECT_EQ (browser.scrollOverlay.getScrollRange(), juce::Range<double> (0.0, 100.0));
    browser.scrollOverlay.setScrollPosition (100.0);
    EXPECT_EQ (browser.tiles[0]->getY(), 10 - 100);
    EXPECT_EQ (browser.tiles[5]->getY(), 185 - 100);
}

TEST (BrowserGrid, TilesFarFromTheViewWaitOutOfSightAndTakeTheirCellsWhenScrolledTo)
{
    TallGrid grid;
    auto& browser = grid.browser;

    // Five to a row in cells of 175.
    auto cellOf = [] (int i, int scroll) { return juce::Rectangle<int> (10 + 175 * (i % 5), 10 + 175 * (i / 5) - scroll, 155, 155); };
    auto inSight = [&browser] (int i) { return browser.getLocalBounds().intersects (browser.tiles[(size_t) i]->getBounds()); };

    EXPECT_EQ (browser.tiles[0]->getBounds(), cellOf (0, 0));
    EXPECT_EQ (browser.tiles[40]->getBounds(), cellOf (40, 0)) << "a screen below the view: placed";
    EXPECT_FALSE (inSight (299));
    EXPECT_EQ (browser.tiles[299]->getWidth(), 155);

    // Scrolled to the end: the last rows take their cells, the first wait.
    const auto end = browser.scrollOverlay.getScrollRange().getEnd();
    browser.scrollOverlay.setScrollPosition (end);
    EXPECT_EQ (browser.tiles[299]->getBounds(), cellOf (299, (int) end));
    EXPECT_FALSE (inSight (0));
    EXPECT_EQ (browser.tiles[0]->getWidth(), 155);

    // Back at the top, the first rows are in place again.
    browser.scrollOverlay.setScrollPosition (0.0);
    for (int i : { 0, 1, 4, 5, 17 })
        EXPECT_EQ (browser.tiles[(size_t) i]->getBounds(), cellOf (i, 0)) << i;
}

TEST (BrowserGrid, AReorderPlacesTilesComingNearTheViewAndParksThoseLeavingIt)
{
    TallGrid grid;
    auto& browser = grid.browser;

    auto cellOf = [] (int i) { return juce::Rectangle<int> (10 + 175 * (i % 5), 10 + 175 * (i / 5), 155, 155); };
    auto tileOf = [&browser] (const juce::String& name) -> BrowserEntryComponent*
    {
        for (auto& tile : browser.tiles)
            if (tile->getBrowserEntryVT()[nameId].toString() == name)
                return tile.get();
        return nullptr;
    };
    auto parked = [&browser] (BrowserEntryComponent* tile)
    {
        return ! browser.getLocalBounds().intersects (tile->getBounds()) && tile->getWidth() == 155
               && tile->getCachedComponentImage() == nullptr;
    };

    // Rows up to 1600 px (a screen and 1000 px) are placed: tiles 0 to 49.
    ASSERT_NE (tileOf ("Entry 49"), nullptr);
    EXPECT_EQ (tileOf ("Entry 49")->getBounds(), cellOf (49));
    EXPECT_NE (tileOf ("Entry 49")->getCachedComponentImage(), nullptr) << "a tile near the view keeps its drawing";
    EXPECT_TRUE (parked (tileOf ("Entry 50")));

    // The last entry moved first: it takes the first cell, every placed
    // tile moves on by one, and the one pushed past the band is parked.
    browser.list.moveChild (299, 0, nullptr);
    std::vector<int> previousIndexOf { 299 };
    for (int i = 0; i < 299; ++i)
        previousIndexOf.push_back (i);
    browser.reorderBrowserEntryComponents (previousIndexOf);

    EXPECT_EQ (tileOf ("Entry 299")->getBounds(), cellOf (0));
    EXPECT_NE (tileOf ("Entry 299")->getCachedComponentImage(), nullptr);
    for (int i : { 0, 4, 5, 48 })
        EXPECT_EQ (tileOf ("Entry " + juce::String (i))->getBounds(), cellOf (i + 1)) << i;
    EXPECT_TRUE (parked (tileOf ("Entry 49")));
    EXPECT_TRUE (parked (tileOf ("Entry 200")));

    // A new tile far below waits parked at its size.
    browser.addBrowserEntryComponent (browser.add ("Entry 300"));
    browser.resized();
    ASSERT_NE (tileOf ("Entry 300"), nullptr);
    EXPECT_TRUE (parked (tileOf ("Entry 300")));

    // Scrolled to the end, the last rows are placed, the first parked.
    const auto end = browser.scrollOverlay.getScrollRange().getEnd();
    browser.scrollOverlay.setScrollPosition (end);
    EXPECT_EQ (tileOf ("Entry 300")->getBounds(), cellOf (300).translated (0, -(int) end));
    EXPECT_TRUE (parked (tileOf ("Entry 299")));
}

TEST (BrowserGrid, AGridFedBeforeItHasAWidthOrWhileHiddenLaysOutInLinearWorkIntoTheCellsOfAGridBuiltAtItsSize)
{
    constexpr int entries = 2000;

    // Built at its size: the cells every tile must end in.
    ListBrowser reference (true);
    for (int i = 0; i < entries; ++i)
        reference.add ("Entry " + juce::String (i));
    reference.setSize (900, 600);
    reference.init ({}, {});
    ASSERT_EQ (reference.tiles.size(), (size_t) entries + 1);

    struct Case { const char* what; int widthWhileFed; bool hidden; };
    const Case cases[] = {
        { "no width yet", 0, false },
        { "narrower than a tile", 60, false },
        { "hidden at its size", 900, true },
        { "no width and hidden", 0, true },
    };

    for (auto& c : cases)
    {
        ListBrowser browser (true);
        browser.setVisible (! c.hidden);
        browser.setSize (c.widthWhileFed, 600);
        browser.init ({}, {});

        // As a library's child-added callback does: add, then lay out.
        for (int i = 0; i < entries; ++i)
        {
            browser.addBrowserEntryComponent (browser.add ("Entry " + juce::String (i)));
            browser.resized();
        }
        const int whileFed = browser.tilePlacements;

        browser.setVisible (true);
        browser.setSize (900, 600);

        // Each tile is placed or parked about once: a layout of every tile
        // per entry would be a couple of million.
        EXPECT_LE (browser.tilePlacements, 2 * (entries + 1) + 200) << c.what << ", " << whileFed << " while fed";
        ASSERT_EQ (browser.tiles.size(), reference.tiles.size()) << c.what;
        int differing = 0;
        for (size_t i = 0; i < browser.tiles.size(); ++i)
            if (browser.tiles[i]->getBounds() != reference.tiles[i]->getBounds())
                ++differing;
        EXPECT_EQ (differing, 0) << c.what;
        EXPECT_EQ (browser.tiles[(size_t) entries]->getWidth(), 155) << c.what << ": parked at its size";
        EXPECT_EQ (browser.scrollOverlay.getScrollRange(), reference.scrollOverlay.getScrollRange()) << c.what;
    }
}

TEST (BrowserGrid, WheelDragAndGlideStopAtTheFirstAndTheLastRow)
{
    TallGrid grid;
    auto& browser = grid.browser;
    mivutest::SyntheticMouse mouse (browser.scrollOverlay);
    const juce::Point<float> middle { 450.0f, 300.0f };
    constexpr float notch = 50.0f / 256.0f; // one wheel notch as X reports it

    // 300 tiles, five to a row: 60 rows of 175 px in a view of 600.
    const int rowsHeight = 60 * 175;
    EXPECT_EQ (browser.scrollOverlay.getScrollRange(), juce::Range<double> (0.0, (double) (rowsHeight - 600)));

    const auto lastRowInView = [&]
    {
        auto last = browser.tiles.back()->getBounds();
        return last.getY() >= 0 && last.getBottom() == 600 - 10;
    };

    for (int i = 0; i < 3000; ++i)
        mouse.wheel (middle, -notch, i);
    EXPECT_TRUE (lastRowInView()) << browser.tiles.back()->getBounds().toString();

    // One notch back moves one notch.
    const int lastY = browser.tiles.back()->getY();
    mouse.wheel (middle, notch, 3001.0);
    EXPECT_EQ (browser.scrollOverlay.getScrollPosition(), rowsHeight - 600 - 100.0 * notch);
    EXPECT_NEAR (browser.tiles.back()->getY() - lastY, 100.0 * notch, 1.0);

    // A flick towards the end glides on, and stops at the last row.
    const auto end = browser.scrollOverlay.getScrollRange().getEnd();
    mouse.gesture ({ 450.0f, 500.0f }, { 450.0f, 100.0f }, 12, 60.0);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return browser.scrollOverlay.getScrollPosition() == end; }, 20000))
        << "hang guard: the glide never reached the end";
    mivutest::pumpFor (100);
    EXPECT_EQ (browser.scrollOverlay.getScrollPosition(), end);
    EXPECT_TRUE (lastRowInView()) << browser.tiles.back()->getBounds().toString();

    // Drags far past the top stop with the first row at its place.
    for (int i = 0; i < 30; ++i)
    {
        mouse.down ({ 450.0f, 20.0f }, 0.0);
        for (int step = 1; step <= 12; ++step)
            mouse.drag ({ 450.0f, 20.0f + 48.0f * (float) step }, 40.0 * step);
        mouse.up ({ 450.0f, 596.0f }, 500.0);
    }
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return browser.scrollOverlay.getScrollPosition() == 0.0; }, 20000))
        << "hang guard: the drags never reached the top";
    mivutest::pumpFor (100);
    EXPECT_EQ (browser.scrollOverlay.getScrollPosition(), 0.0);
    EXPECT_EQ (browser.tiles.front()->getY(), 10);
}

TEST (BrowserGrid, TheScrollStaysOnTheContentAsItShrinksAndGrows)
{
    TallGrid grid;
    auto& browser = grid.browser;
    mivutest::SyntheticMouse mouse (browser.scrollOverlay);
    const auto toTheEnd = [&] { for (int i = 0; i < 3000; ++i) mouse.wheel ({ 450.0f, 300.0f }, -1.0f, i); };

    // A search leaves two rows: nothing to scroll, the first row at the top.
    toTheEnd();
    browser.setFilter ("entry 1");  // 1, 10-19, 100-199: 111 tiles
    EXPECT_EQ (browser.tiles.back()->getBounds().getBottom(), 600 - 10) << "the range shrank with the content";
    browser.setFilter ("entry 29");  // 29, 290-299
    EXPECT_EQ (browser.scrollOverlay.getScrollRange(), juce::Range<double> (0.0, 0.0));
    EXPECT_EQ (browser.tiles.front()->getY(), 10);
    toTheEnd();
    EXPECT_EQ (browser.tiles.front()->getY(), 10) << "short content does not scroll";

    // Cleared again, the grid starts at the top; entries arriving while the
    // view is at the end leave the rows in view where they are.
    browser.setFilter ({});
    EXPECT_EQ (browser.tiles.front()->getY(), 10);
    toTheEnd();
    const auto lastBefore = browser.tiles.back()->getBounds();
    for (int i = 300; i < 400; ++i)
    {
        browser.addBrowserEntryComponent (browser.add ("Entry " + juce::String (i)));
        browser.resized();
    }
    EXPECT_EQ (browser.tiles[299]->getBounds(), lastBefore);
    toTheEnd();
    EXPECT_EQ (browser.tiles.back()->getBounds().getBottom(), 600 - 10);
}

TEST (BrowserTile, LaysOutItsMenuAreaTextLinesAndIcon)
{
    TestTile tile ({}, {});
    tile.setSize (155, 155);

    EXPECT_EQ (tile.menuButtonArea, juce::Rectangle<float> (0.77f * 155, 15.5f, 19.375f, 3.875f));
    EXPECT_EQ (tile.selectionFrame, juce::Rectangle<float> (2.5f, 2.5f, 150.0f, 150.0f));
    EXPECT_EQ (tile.iconArea, juce::Rectangle<float> (46.5f, 77.5f - 0.26f * 155, 62.0f, 62.0f));
    // m = trunc (min (18.6, 26)) = 18
    EXPECT_EQ (tile.firstTextLine, juce::Rectangle<int> (15, 110 - 9, 125, 18));
    EXPECT_EQ (tile.secondTextLine, juce::Rectangle<int> (15, 101 + 19, 125, 18));
    EXPECT_FLOAT_EQ (tile.tileFont.getHeight(), 18.0f);
    EXPECT_EQ (tile.getMenuAnchor(), juce::Point<int> ((int) (0.77f * 155 + 19.375f / 2) + 8, (int) (15.5f + 3.875f) + 3));
}

TEST (BrowserTile, AClickNearTheDotsOpensTheMenuElsewhereRunsActionZero)
{
    TestTile tile ({}, {});
    tile.setSize (155, 155);
    const auto dots = tile.menuButtonArea.toNearestInt(); // (119, 16, 19, 4)
    mivutest::SyntheticMouse mouse (tile);

    struct Case { juce::Point<float> at; int items; bool runsActionZero; };
    const Case cases[] = {
        { dots.getCentre().toFloat(), 2, false },
        { { (float) dots.getX() - 10.0f, (float) dots.getY() - 10.0f }, 2, false },    // the margin's first pixel
        { { (float) dots.getRight() + 9.0f, (float) dots.getBottom() + 9.0f }, 2, false },
        { { (float) dots.getX() - 11.0f, (float) dots.getCentreY() }, 2, true },
        { { (float) dots.getRight() + 10.0f, (float) dots.getCentreY() }, 2, true },
        { { 70.0f, 100.0f }, 2, true },
        { dots.getCentre().toFloat(), 0, true },  // no items: the dots are part of the tile
    };
    for (auto& c : cases)
    {
        tile.actions.clear();
        tile.numItems = c.items;
        mouse.down (c.at);
        mouse.up (c.at, 50.0);
        EXPECT_EQ (tile.actions == std::vector<int> { 0 }, c.runsActionZero) << c.at.toString();
    }
}

TEST (BrowserTile, OnlyASelectableTileTakesTheSelection)
{
    TestTile selectableTile ({}, {});
    selectableTile.setSelected (true);
    EXPECT_TRUE (selectableTile.isSelected());

    NewEntryComponent newEntry (juce::Colours::grey, "Loop");
    newEntry.setSelected (true);
    EXPECT_FALSE (newEntry.isSelected());
    EXPECT_EQ (newEntry.label, "New Loop");
    EXPECT_TRUE (newEntry.getBrowserEntryVT().hasType ("NewEntryComponentDummyTree"));
    EXPECT_TRUE (newEntry.getMenuItem (0).isEmpty());

    int clicks = 0;
    newEntry.onClick = [&clicks] { ++clicks; };
    newEntry.setSize (155, 155);
    EXPECT_TRUE (newEntry.menuButtonArea.isEmpty());
    mivutest::SyntheticMouse mouse (newEntry);
    mouse.down ({ 130.0f, 18.0f });
    mouse.up ({ 130.0f, 18.0f }, 40.0);
    EXPECT_EQ (clicks, 1) << "the new-entry tile has no menu: any click creates";
}

TEST (InfoCardTags, ShortensByWholeTagsAndAlwaysEnds)
{
    const auto font = MivuGUI::MivuFonts::bodyFont().withHeight (17.0f);
    const int column = 60; // four columns: 240 px
    auto width = [&font] (const juce::String& s) { return std::ceil (font.getStringWidthFloat (s)); };

    juce::String longList;
    for (int i = 0; i < 30; ++i)
        longList << "#tag" << i << " ";
    const auto cut = InfoCardDrawing::shortenTags (longList, font, column);
    EXPECT_LE (width (cut), 240.0f);
    EXPECT_TRUE (longList.startsWith (cut)) << "whole tags go from the end";
    EXPECT_TRUE (cut.endsWith (" ")) << "cut right before a \"#\": " << cut;
    EXPECT_GT (width (cut + "#tag99"), 200.0f) << "no more than needed went";

    struct Case { juce::String tags; juce::String expected; };
    const Case cases[] = {
        { "#ambient", "#ambient" },
        { "#" + juce::String::repeatedString ("w", 80) + " #b", "" },  // the first tag alone is too wide
        { juce::String::repeatedString ("long words without hash ", 12), juce::String::repeatedString ("long words without hash ", 12) },
        { "too wide before the hash " + juce::String::repeatedString ("x", 60) + " #a #b", "too wide before the hash " + juce::String::repeatedString ("x", 60) + " " },
        { "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (InfoCardDrawing::shortenTags (c.tags, font, column), c.expected) << c.tags;
}
