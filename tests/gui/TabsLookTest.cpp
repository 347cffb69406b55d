#include "gui/widgets/CustomTabbedComponent.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuTabbedComponentLandF.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour tabColour (0xffd04ad0);

    // Four tabs of 130 x 38 over a black window, as the browsers screen
    // builds its tab row.
    struct Tabs : public testing::Test
    {
        void SetUp() override
        {
            tabs.setLookAndFeel (&look);
            tabs.setTabBarDepth (38);
            tabs.setOutline (0);
            tabs.setColour (juce::TabbedComponent::backgroundColourId, juce::Colours::transparentBlack);
            for (auto name : { "SONGS", "PRESETS", "LOOPS", "KITS" })
                tabs.addTab (name, tabColour, new juce::Component(), true);
            tabs.setCurrentTabIndex (1);
            tabs.setSize (600, 200);
        }

        void TearDown() override { tabs.setLookAndFeel (nullptr); }

        juce::TabBarButton& button (int i) { return *tabs.getTabbedButtonBar().getTabButton (i); }

        MivuGUI::MivuTabbedComponentLandF look;
        MivuGUI::CustomTabbedComponent tabs;
    };
}

TEST_F (Tabs, ButtonsOverlapByFifteenPercentAfterEveryLayout)
{
    const int expected[] = { 0, 111, 221, 331 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (button (i).getBounds(), juce::Rectangle<int> (expected[i], 0, 130, 38)) << i;
        EXPECT_EQ (MivuGUI::CustomTabbedComponent::tabX (130, i), expected[i]);
    }

    // The tab bar lays its buttons out again on a change of tab; the overlap stays.
    std::vector<int> changes;
    tabs.onCurrentTabChanged = [&] (int index, const juce::String& name)
    {
        changes.push_back (index);
        EXPECT_EQ (name, "LOOPS");
    };
    tabs.setCurrentTabIndex (2);
    EXPECT_EQ (changes, std::vector<int> ({ 2 }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (button (i).getX(), expected[i]) << i;
}

TEST_F (Tabs, TheFrontTabShapeHasFlaredFeetAndRoundedTopCorners)
{
    // Inner tab: a foot curve from (1, 38) up to (11, 29), the top from (21, 10)
    // to (109, 10), down to (119, 29) and out to (129, 38).
    const auto inner = MivuGUI::MivuTabbedComponentLandF::frontTabPath (130.0f, 38.0f, false);
    EXPECT_EQ (inner.getBounds(), juce::Rectangle<float> (1.0f, 10.0f, 128.0f, 28.0f));
    const auto first = MivuGUI::MivuTabbedComponentLandF::frontTabPath (130.0f, 38.0f, true);

    struct Probe { float x, y; bool inInner, inFirst; const char* what; };
    const Probe probes[] = {
        { 2.0f, 30.0f, false, true, "left of the foot curve; the first tab's edge is straight" },
        { 10.0f, 37.5f, true, true, "the foot's end" },
        { 65.0f, 11.0f, true, true, "just below the top edge" },
        { 65.0f, 9.0f, false, false, "just above it" },
        { 12.0f, 11.0f, false, true, "the inner tab's rounded top-left corner" },
        { 118.0f, 11.0f, false, false, "the rounded top-right corner" },
        { 128.0f, 30.0f, false, false, "right of the right foot" },
        { 120.0f, 37.5f, true, true, "the right foot" },
        { 125.0f, 37.0f, false, false, "outside the right foot's curve" },
    };
    for (const auto& p : probes)
    {
        SCOPED_TRACE (p.what);
        EXPECT_EQ (inner.contains (p.x, p.y), p.inInner);
        EXPECT_EQ (first.contains (p.x, p.y), p.inFirst);
    }

    const auto innerTitle = MivuGUI::MivuTabbedComponentLandF::titleArea (130.0f, 38.0f, false);
    EXPECT_EQ (innerTitle, juce::Rectangle<float> (11.0f, 10.0f, 108.0f, 29.0f));
    EXPECT_NEAR (MivuGUI::MivuTabbedComponentLandF::titleArea (130.0f, 38.0f, true).getX(), 3.44f, 0.001f);
    EXPECT_NEAR (MivuGUI::MivuTabbedComponentLandF::titleFontHeight (38.0f), 13.23f, 0.01f);
}

TEST_F (Tabs, OnTheScreenOnlyTheFrontTabIsFilledAndTheOthersShowTheirTitle)
{
    mivutest::ScreenTestWindow window (tabs, 600, 200);
    ASSERT_TRUE (window.waitUntilShown());
    auto picture = window.captureSettled();

    // The front tab at x = 111: its colour inside, the window's black just outside its foot curve.
    EXPECT_TRUE (mivutest::pixelIs (picture, 111 + 15, 15, tabColour, 2));
    EXPECT_TRUE (mivutest::pixelIs (picture, 111 + 15, 33, tabColour, 2));
    EXPECT_TRUE (mivutest::pixelIs (picture, 111 + 3, 31, juce::Colours::black, 2));
    EXPECT_TRUE (mivutest::pixelIs (picture, 111 + 128, 30, juce::Colours::black, 2));
    EXPECT_GT (mivutest::countPixels (picture, { 111 + 11, 10, 108, 28 }, juce::Colours::white.withAlpha ((juce::uint8) 0xcc).withAlpha (1.0f), 60), 5)
        << "the front title in white";

    // The tabs behind: no shape, a title in the panes' grey.
    for (int x : { 0, 221, 331 })
    {
        SCOPED_TRACE (x);
        const juce::Rectangle<int> title (x + 11 + 20, 10, 60, 28);
        EXPECT_GT (mivutest::countPixels (picture, title, MivuColors::BrowserBackground, 40), 5);
        EXPECT_EQ (mivutest::countPixels (picture, title, tabColour, 40), 0);
    }
    EXPECT_TRUE (mivutest::pixelIs (picture, 331 + 125, 20, juce::Colours::black, 2));

    // The first tab in front has a straight left edge.
    tabs.setCurrentTabIndex (0);
    picture = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (picture, 3, 31, tabColour, 2));
    EXPECT_TRUE (mivutest::pixelIs (picture, 3, 15, tabColour, 2));
    if (HasFailure())
        window.keepScreenshot ("tabs");
}

TEST (TabsLook, AFrontButtonTheBarDoesNotListIsFilledTransparent)
{
    MivuGUI::MivuTabbedComponentLandF look;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.addTab ("LISTED", tabColour, -1);
    juce::TabBarButton stray ("STRAY", bar);
    stray.setBounds (0, 0, 130, 38);
    stray.setToggleState (true, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 130, 38, true);
    juce::Graphics g (image);
    look.drawTabButton (stray, g, false, false);
    EXPECT_EQ (image.getPixelAt (65, 30).getAlpha(), 0);
    EXPECT_EQ (mivutest::countPixels (image, { 0, 0, 130, 38 }, tabColour, 40), 0);
}
