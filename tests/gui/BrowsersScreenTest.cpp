#include "content/PresetEntry.h"
#include "content/PresetLibrary.h"
#include "content/PresetList.h"
#include "device/MivuMode.h"
#include "gui/browsers/BrowsersContentComponent.h"
#include "gui/browsers/SongBrowserComponent.h"
#include "gui/widgets/MivuColors.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/gui/LayerTestHost.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"

#include <gtest/gtest.h>

namespace
{
    // Two presets in every mode's list of an in-memory preset library.
    void addPresets (juce::ValueTree runtimeRoot)
    {
        PresetLibrary presets;
        presets.init (runtimeRoot, true);
        for (const auto& mode : MivuMode::modeData)
        {
            auto list = presets.getValueTree().getChildWithProperty (PresetList::ModePropertyId, mode.name);
            for (const auto& name : { "Warm " + mode.name, "Bright " + mode.name })
            {
                PresetEntry preset;
                preset.init ({}, true);
                preset.setValue<juce::String> (name, PresetEntry::NamePropertyId, true);
                list.appendChild (preset.getValueTree(), nullptr);
            }
        }
    }

    // The browsers screen in a real window at the content area's size, over
    // a song library tree with a few songs and no folder behind it.
    struct BrowsersScreen : public testing::Test
    {
        void SetUp() override
        {
            library.init (trees.runtimeRoot, true);
            addPresets (trees.runtimeRoot);
            for (const auto& name : songNames())
            {
                SongEntry song;
                song.init ({}, true);
                song.setName (name);
                song.setArtist (name == "Night Bus" ? "The Late Set" : "");
                library.getValueTree().appendChild (song.getValueTree(), nullptr);
            }
            ui.wrap (trees.runtimeRoot);
            device.wrap (trees.device());
            device.setValue<int> (MivuMode::drums, MivuProperties::ActiveModePropertyId, true);
            ui.setContentView (UiProperties::ContentViewBrowserString, true);

            host.addAndMakeVisible (screen, 0);
            screen.init (trees.persistentRoot, trees.runtimeRoot);
            ASSERT_TRUE (window.waitUntilShown());
            host.setBounds (0, 0, 975, 612);
            screen.setBounds (host.getLocalBounds());
        }

        virtual juce::StringArray songNames() const { return { "Blue Hour", "Dust Road", "Night Bus", "Paper Moon" }; }

        juce::String tabView() const { return trees.ui()[UiProperties::ContentBrowserViewId].toString(); }

        bool clickTab (int index)
        {
            auto* button = screen.tabbedComponent.getTabbedButtonBar().getTabButton (index);
            const auto centre = host.getLocalArea (button, button->getLocalBounds()).getCentre();
            return mivutest::xdo::click (window.toScreen (centre));
        }

        // The centre of a grid's cell i, scrolled to the top, in window pixels.
        juce::Point<int> cellCentre (BrowserListComponent& grid, int i)
        {
            const auto perRow = BrowserListComponent::tilesPerRow ((float) grid.getWidth());
            const int side = (int) BrowserListComponent::tileSideFor ((float) grid.getWidth());
            const int cell = side + 2 * BrowserListComponent::tileMargin;
            const juce::Point<int> centre (10 + cell * (i % perRow) + side / 2, 10 + cell * (i / perRow) + side / 2);
            return host.getLocalPoint (&grid, centre);
        }

        juce::Point<int> onScreen (juce::Component& c, juce::Point<int> p) { return window.toScreen (host.getLocalPoint (&c, p)); }

        // A point of a pane in window pixels.
        juce::Point<int> panePoint (BrowserComponent& pane, int x, int y)
        {
            return host.getLocalPoint (&pane, juce::Point<int> (x, y));
        }

        mivutest::TestTrees trees;
        SongLibrary library;
        UiProperties ui;
        MivuProperties device;
        mivutest::LayerTestHost host;
        BrowsersContentComponent screen;
        mivutest::ScreenTestWindow window { host, 975, 612 };
    };

    // The trees a page alone needs, with a hand on the "UI" tree and the device.
    struct PageTrees
    {
        PageTrees()
        {
            ui.wrap (trees.runtimeRoot);
            device.wrap (trees.device());
        }

        mivutest::TestTrees trees;
        UiProperties ui;
        MivuProperties device;
    };

}

TEST_F (BrowsersScreen, LayoutTabsAndTheirOutlines)
{
    EXPECT_EQ (screen.getName(), "BrowsersContentComponent");
    EXPECT_EQ (screen.tabbedComponent.getBounds(), juce::Rectangle<int> (13, 13, 962, 599));
    EXPECT_EQ (screen.tabbedComponent.getTabBarDepth(), 38);
    EXPECT_EQ ((int) trees.ui()[UiProperties::BrowserTabsBottomY], 51);
    ASSERT_EQ (screen.tabbedComponent.getNumTabs(), 2);
    EXPECT_EQ (screen.tabbedComponent.getTabNames(), juce::StringArray ("SONGS", "PRESETS"));
    EXPECT_EQ (tabView(), "browserSongs");
    EXPECT_EQ (screen.songContent.songBrowser.getBounds(), BrowserComponent::contentBounds (screen.songContent.getWidth(), screen.songContent.getHeight()));
    EXPECT_EQ (screen.songContent.songBrowser.getX(), 32);
    EXPECT_FALSE (screen.loopContent.uiProperties.isWrapping()) << "the loop page is never initialised";

    const auto corner = panePoint (screen.songContent, 2, 2);
    auto shot = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (shot, corner.x, corner.y, MivuColors::BrowserBackground, 3)) << "square under SONGS";
    window.keepScreenshot ("songs-in-front");

    ASSERT_TRUE (mivutest::xdo::available());
    ASSERT_TRUE (clickTab (1));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return tabView() == "browserPresets"; }));
    const auto presetCorner = panePoint (screen.presetContent, 2, 2);
    const auto drums = MivuMode::getModeColour (MivuMode::drums);
    ASSERT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
    {
        return mivutest::colourDistance (image.getPixelAt (presetCorner.x, presetCorner.y), drums) > 20;
    })) << "rounded under PRESETS";
    auto* presetsTab = screen.tabbedComponent.getTabbedButtonBar().getTabButton (1);
    const auto inTab = host.getLocalArea (presetsTab, presetsTab->getLocalBounds()).getCentre().translated (0, 12);
    shot = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (shot, inTab.x, inTab.y, juce::Colour (0xff17d182), 3)) << "the tab in the Drums colour";
    const auto inCard = panePoint (screen.presetContent, 200, 200);
    EXPECT_TRUE (mivutest::pixelIs (shot, inCard.x, inCard.y, juce::Colour (0xff17d182), 3)) << "the card too";
    window.keepScreenshot ("presets-in-front");

    // The tab and the card follow the mode; a mode outside the table is transparent.
    device.setValue<int> (MivuMode::chords, MivuProperties::ActiveModePropertyId, true);
    EXPECT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
    {
        return mivutest::colourDistance (image.getPixelAt (inTab.x, inTab.y), MivuMode::getModeColour (MivuMode::chords)) <= 3;
    }));
    device.setValue<int> (9, MivuProperties::ActiveModePropertyId, true);
    EXPECT_EQ (screen.presetContent.getBackgroundColor(), juce::Colours::transparentBlack);

    ASSERT_TRUE (clickTab (0));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return tabView() == "browserSongs"; }));
    EXPECT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
    {
        return mivutest::colourDistance (image.getPixelAt (corner.x, corner.y), MivuColors::BrowserBackground) <= 3;
    })) << "square again";
}

TEST_F (BrowsersScreen, TheAddTriggerReachesTheSongsPageInTheBrowserViewOnly)
{
    const auto toggleAdd = [&] { ui.toggleValue (UiProperties::AddButtonClickedPropertyId, true); };
    const auto songCount = [&] { return library.getValueTree().getNumChildren(); };

    for (const auto& view : { UiProperties::ContentViewHomeString, UiProperties::ContentViewLoopEditorString })
    {
        ui.setContentView (view, true);
        toggleAdd();
        EXPECT_EQ (songCount(), 4) << view;
    }

    ui.setContentView (UiProperties::ContentViewBrowserString, true);
    screen.tabbedComponent.setCurrentTabIndex (1);
    toggleAdd();
    EXPECT_EQ (songCount(), 4) << "PRESETS adds nothing";

    screen.tabbedComponent.setCurrentTabIndex (0);
    toggleAdd();
    EXPECT_EQ (songCount(), 5);
    EXPECT_TRUE (library.getValueTree().getChildWithProperty (SongEntry::NamePropertyId, "New Song").isValid());
}

TEST_F (BrowsersScreen, TheSearchTextReachesTheSongBrowserAndTheActivePresetBrowserOnly)
{
    ui.setValue<juce::String> ("night", UiProperties::SearchTextPropertyId, true);
    EXPECT_EQ (screen.songContent.songBrowser.getFilter(), "night");
    EXPECT_EQ (screen.songContent.songBrowser.getTiles().size(), 2u) << "the new-song tile and Night Bus";

    juce::StringArray presetFilters;
    for (auto& browser : screen.presetContent.presetBrowsers)
        presetFilters.add (browser.getFilter());
    EXPECT_EQ (presetFilters.joinIntoString ("|"), "night|||");
    EXPECT_EQ (screen.presetContent.presetBrowsers[0].getTiles().size(), 0u);
    EXPECT_EQ (screen.presetContent.presetBrowsers[1].getTiles().size(), 2u);
}

TEST (PresetPage, ShowsTheActiveModesGridClearsItsFilterOnAModeChangeAndSearchesItAlone)
{
    PageTrees page_;
    auto& trees = page_.trees;
    auto& ui = page_.ui;
    auto& device = page_.device;
    device.setValue<int> (MivuMode::bass, MivuProperties::ActiveModePropertyId, true);

    addPresets (trees.runtimeRoot);
    PresetContentComponent page;
    ASSERT_EQ (page.modeBrowsers.size(), 4u);
    page.setBounds (0, 0, 900, 500);
    page.init (trees.persistentRoot, trees.runtimeRoot);

    const auto shown = [&]
    {
        juce::String modes;
        for (auto& entry : page.modeBrowsers)
            if (entry.browser->isVisible())
                modes << (int) entry.mode;
        return modes;
    };
    const auto filters = [&]
    {
        juce::StringArray texts;
        for (auto& entry : page.modeBrowsers)
            texts.add (entry.browser->getFilter());
        return texts.joinIntoString ("|");
    };

    EXPECT_EQ (shown(), "1");
    EXPECT_EQ (page.getBackgroundColor(), MivuMode::getModeColour (MivuMode::bass));
    EXPECT_EQ (page.modeBrowsers[1].browser->getBounds(), juce::Rectangle<int> (32, 32, 836, 468));

    ui.setValue<juce::String> ("warm", UiProperties::SearchTextPropertyId, true);
    EXPECT_EQ (filters(), "|warm||");
    EXPECT_EQ (page.presetBrowsers[1].getTiles().size(), 1u);
    EXPECT_EQ (page.presetBrowsers[2].getTiles().size(), 2u);

    device.setValue<int> (MivuMode::chords, MivuProperties::ActiveModePropertyId, true);
    EXPECT_EQ (shown(), "2");
    EXPECT_EQ (filters(), "|||") << "the filters cleared";
    EXPECT_EQ (page.presetBrowsers[1].getTiles().size(), 2u);
    EXPECT_EQ (trees.ui()[UiProperties::SearchTextPropertyId].toString(), "warm") << "the search box keeps its text";

    ui.setValue<juce::String> ("pad", UiProperties::SearchTextPropertyId, true);
    EXPECT_EQ (filters(), "||pad|");

    device.setValue<int> (MivuMode::mixer, MivuProperties::ActiveModePropertyId, true);
    EXPECT_EQ (shown(), "") << "no grid for the mixer";

    // Narrow and short pages.
    EXPECT_EQ (BrowserComponent::contentBounds (64, 20), juce::Rectangle<int> (32, 32, 0, 0));
    EXPECT_EQ (BrowserComponent::contentBounds (65, 40), juce::Rectangle<int> (32, 32, 1, 8));
}

TEST (LoopPage, AModeChangeAlsoClearsTheSearchText)
{
    PageTrees page_;
    auto& trees = page_.trees;
    auto& ui = page_.ui;
    auto& device = page_.device;

    LoopContentComponent page;
    page.init (trees.persistentRoot, trees.runtimeRoot);
    EXPECT_EQ (page.getBackgroundColor(), MivuColors::BrowserBackground);
    EXPECT_TRUE (page.loopBrowsers[0].isVisible());
    EXPECT_FALSE (page.loopBrowsers[3].isVisible());

    ui.setValue<juce::String> ("beat", UiProperties::SearchTextPropertyId, true);
    EXPECT_EQ (page.loopBrowsers[0].getFilter(), "beat");
    device.setValue<int> (MivuMode::lead, MivuProperties::ActiveModePropertyId, true);
    EXPECT_TRUE (page.loopBrowsers[3].isVisible());
    EXPECT_EQ (trees.ui()[UiProperties::SearchTextPropertyId].toString(), "");
    EXPECT_EQ (page.loopBrowsers[0].getFilter(), "");
}

namespace
{
    // The screen over 1000 songs: eight first words, 125 of each.
    struct BrowsersScreenOverALargeLibrary : public BrowsersScreen
    {
        juce::StringArray songNames() const override
        {
            juce::StringArray names;
            for (const char* word : { "Amber", "Blue", "Coral", "Dusk", "Ember", "Frost", "Gold", "Haze" })
                for (int i = 1; i <= 125; ++i)
                    names.add (juce::String (word) + " " + juce::String (i));
            return names;
        }

        SongBrowserComponent& songs() { return screen.songContent.songBrowser; }

        juce::StringArray songTiles()
        {
            juce::StringArray names;
            for (auto& tile : songs().getTiles())
                names.add (tile->getBrowserEntryVT()[SongEntry::NamePropertyId].toString());
            return names;
        }

        // Keys as a user types them, into whatever has the focus.
        static bool typeKeys (const juce::String& text)
        {
            for (auto ch : text)
                if (! mivutest::xdo::key (ch == ' ' ? juce::String ("space") : juce::String::charToString (ch)))
                    return false;
            return true;
        }

        bool clickIntoTheBox()
        {
            return mivutest::xdo::click (onScreen (screen.searchBox, screen.searchBox.getLocalBounds().getCentre()))
                   && mivutest::pumpUntilWithX ([&] { return screen.searchBox.editor.hasKeyboardFocus (false); });
        }

        // Whether a grid's cell shows a tile rather than the card beneath.
        bool cellHasTile (const juce::Image& shot, BrowserListComponent& grid, int i, juce::Colour card)
        {
            const auto p = cellCentre (grid, i);
            return mivutest::colourDistance (shot.getPixelAt (p.x, p.y), card) > 40;
        }
    };
}

TEST_F (BrowsersScreenOverALargeLibrary, TheSearchBoxFiltersAsTypedKeepsItsTextOverAModeChangeAndItsCrossShowsAllAgain)
{
    ASSERT_TRUE (mivutest::xdo::available());
    ASSERT_EQ (songs().getTiles().size(), 1001u);
    const auto box = host.getLocalArea (&screen.searchBox, screen.searchBox.getLocalBounds());
    EXPECT_EQ (box, BrowsersContentComponent::searchBoxBounds (975, 13 + 110 + 130));
    EXPECT_EQ (box.getRight(), host.getLocalArea (&songs(), songs().getLocalBounds()).getRight()) << "over the grid's right edge";
    EXPECT_LT (box.getBottom(), (int) trees.ui()[UiProperties::BrowserTabsBottomY]) << "within the tab bar";
    EXPECT_FALSE (screen.searchBox.clearButton.isVisible());

    // Typed into the box, every key filters the song grid.
    ASSERT_TRUE (clickIntoTheBox());
    ASSERT_TRUE (typeKeys ("amber 12"));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return songs().getFilter() == "amber 12"; }));
    EXPECT_EQ (trees.ui()[UiProperties::SearchTextPropertyId].toString(), "amber 12");
    EXPECT_EQ (songTiles().joinIntoString ("|"), "|Amber 12|Amber 120|Amber 121|Amber 122|Amber 123|Amber 124|Amber 125");
    EXPECT_TRUE (screen.searchBox.clearButton.isVisible());

    auto shot = window.captureSettled();
    window.keepScreenshot ("songs-filtered");
    EXPECT_TRUE (cellHasTile (shot, songs(), 7, MivuColors::BrowserBackground)) << "the last match";
    EXPECT_FALSE (cellHasTile (shot, songs(), 8, MivuColors::BrowserBackground)) << "no tile after the matches";
    EXPECT_FALSE (cellHasTile (shot, songs(), 12, MivuColors::BrowserBackground));

    // On the PRESETS tab a search filters the active mode's presets.
    ASSERT_TRUE (clickTab (1));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return tabView() == "browserPresets"; }));
    ASSERT_TRUE (clickIntoTheBox());
    ASSERT_TRUE (mivutest::xdo::key ("ctrl+a"));
    ASSERT_TRUE (typeKeys ("warm"));
    auto& drums = screen.presetContent.presetBrowsers[0];
    auto& bass = screen.presetContent.presetBrowsers[1];
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return drums.getFilter() == "warm"; }));
    EXPECT_EQ (drums.getTiles().size(), 1u);
    EXPECT_EQ (bass.getFilter(), "");
    const auto drumsCard = MivuMode::getModeColour (MivuMode::drums);
    shot = window.captureSettled();
    EXPECT_TRUE (cellHasTile (shot, drums, 0, drumsCard));
    EXPECT_FALSE (cellHasTile (shot, drums, 1, drumsCard)) << "Bright Drums is filtered out";

    // A mode change shows the new mode's presets unfiltered; the box keeps its text.
    device.setValue<int> (MivuMode::bass, MivuProperties::ActiveModePropertyId, true);
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return bass.isVisible(); }));
    EXPECT_EQ (bass.getFilter(), "");
    EXPECT_EQ (bass.getTiles().size(), 2u);
    EXPECT_EQ (screen.searchBox.getText(), "warm");
    EXPECT_EQ (trees.ui()[UiProperties::SearchTextPropertyId].toString(), "warm");
    const auto bassCard = MivuMode::getModeColour (MivuMode::bass);
    EXPECT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
    {
        return ! cellHasTile (image, bass, 7, bassCard) && cellHasTile (image, bass, 1, bassCard);
    })) << "both Bass presets show on the Bass card";
    window.keepScreenshot ("presets-after-mode-change");

    // The songs follow the text; the cross empties the box and shows every tile.
    ASSERT_TRUE (clickTab (0));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return tabView() == "browserSongs"; }));
    EXPECT_EQ (songs().getTiles().size(), 1u) << "no song begins with warm";
    ASSERT_TRUE (screen.searchBox.clearButton.isVisible());
    ASSERT_TRUE (mivutest::xdo::click (onScreen (screen.searchBox.clearButton, screen.searchBox.clearButton.getLocalBounds().getCentre())));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return songs().getTiles().size() == 1001u; }));
    EXPECT_EQ (screen.searchBox.getText(), "");
    EXPECT_EQ (trees.ui()[UiProperties::SearchTextPropertyId].toString(), "");
    EXPECT_FALSE (screen.searchBox.clearButton.isVisible());
    EXPECT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
    {
        return cellHasTile (image, songs(), 8, MivuColors::BrowserBackground) && cellHasTile (image, songs(), 12, MivuColors::BrowserBackground);
    })) << "every tile again";

    // Escape empties it too; a text written into the tree elsewhere shows in the box.
    ASSERT_TRUE (clickIntoTheBox());
    ASSERT_TRUE (typeKeys ("dusk"));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return songs().getTiles().size() == 126u; }));
    ASSERT_TRUE (mivutest::xdo::key ("Escape"));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return songs().getTiles().size() == 1001u; }));
    EXPECT_EQ (screen.searchBox.getText(), "");
    ui.setValue<juce::String> ("gold", UiProperties::SearchTextPropertyId, true);
    EXPECT_EQ (screen.searchBox.getText(), "gold");
    EXPECT_TRUE (screen.searchBox.clearButton.isVisible());

    // A press elsewhere, or another content view, takes the keys away from it.
    ASSERT_TRUE (clickIntoTheBox());
    const auto beside = box.getTopLeft().translated (-20, box.getHeight() / 2);
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (beside)));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! screen.searchBox.editor.hasKeyboardFocus (false); }));
    ASSERT_TRUE (typeKeys ("x"));
    EXPECT_EQ (screen.searchBox.getText(), "gold");
    ASSERT_TRUE (clickIntoTheBox());
    ui.setContentView (UiProperties::ContentViewHomeString, true);
    EXPECT_FALSE (screen.searchBox.editor.hasKeyboardFocus (false));
    ASSERT_TRUE (typeKeys ("x"));
    EXPECT_EQ (screen.searchBox.getText(), "gold");
    EXPECT_EQ (trees.ui()[UiProperties::SearchTextPropertyId].toString(), "gold");
}

TEST_F (BrowsersScreenOverALargeLibrary, TheWheelFarPastTheEndKeepsTheLastRowInViewAndOneNotchBackMovesOneNotch)
{
    ASSERT_TRUE (mivutest::xdo::available());
    auto& grid = songs();
    ASSERT_EQ (grid.getTiles().size(), 1001u);
    const auto end = grid.scrollOverlay.getScrollRange().getEnd();
    EXPECT_EQ (end, 201.0 * 175.0 - grid.getHeight()) << "201 rows of 175 px";

    ASSERT_TRUE (mivutest::xdo::moveTo (onScreen (grid, grid.getLocalBounds().getCentre())));
    ASSERT_TRUE (mivutest::xdo::run ({ "click", "--repeat", "2600", "--delay", "1", "5" }));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return grid.scrollOverlay.getScrollPosition() == end; }, 30000))
        << "hang guard: the wheel never reached the end, at " << grid.scrollOverlay.getScrollPosition();

    auto& last = *grid.getTiles().back();
    EXPECT_EQ (last.getBottom(), grid.getHeight() - 10) << "the last row at the bottom of the view";
    const auto lastCentre = host.getLocalPoint (&last, last.getLocalBounds().getCentre());
    const auto belowLast = host.getLocalPoint (&grid, juce::Point<int> (last.getX() + 77, grid.getHeight() - 4));
    const auto besideLast = host.getLocalPoint (&grid, juce::Point<int> (last.getRight() + 100, last.getY() + 77));
    auto shot = window.captureSettled();
    window.keepScreenshot ("wheeled-to-the-end");
    EXPECT_GT (mivutest::colourDistance (shot.getPixelAt (lastCentre.x, lastCentre.y), MivuColors::BrowserBackground), 40)
        << "the last tile shows";
    EXPECT_TRUE (mivutest::pixelIs (shot, belowLast.x, belowLast.y, MivuColors::BrowserBackground, 3)) << "its margin below";
    EXPECT_TRUE (mivutest::pixelIs (shot, besideLast.x, besideLast.y, MivuColors::BrowserBackground, 3)) << "no tile after it";

    // One notch up moves one notch (X reports 50/256 of a wheel step).
    const int lastY = last.getY();
    ASSERT_TRUE (mivutest::xdo::run ({ "click", "4" }));
    const double notch = 100.0 * 50.0 / 256.0;
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return grid.scrollOverlay.getScrollPosition() < end; }));
    mivutest::pumpFor (100);
    EXPECT_DOUBLE_EQ (grid.scrollOverlay.getScrollPosition(), end - notch);
    EXPECT_NEAR (last.getY() - lastY, notch, 1.0);
}
