#include "content/PresetEntry.h"
#include "content/PresetLibrary.h"
#include "content/PresetList.h"
#include "device/MivuMode.h"
#include "gui/browsers/BrowsersContentComponent.h"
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
            for (const char* name : { "Blue Hour", "Dust Road", "Night Bus", "Paper Moon" })
            {
                SongEntry song;
                song.init ({}, true);
                song.setName (name);
                song.setArtist (juce::String (name) == "Night Bus" ? "The Late Set" : "");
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

        juce::String tabView() const { return trees.ui()[UiProperties::ContentBrowserViewId].toString(); }

        bool clickTab (int index)
        {
            auto* button = screen.tabbedComponent.getTabbedButtonBar().getTabButton (index);
            const auto centre = host.getLocalArea (button, button->getLocalBounds()).getCentre();
            return mivutest::xdo::click (window.toScreen (centre));
        }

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
