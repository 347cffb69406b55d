#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/content/QuadViewContentComponent.h"
#include "gui/widgets/MivuColors.h"
#include "tests/gui/AnimationWait.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/TestTrees.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    constexpr int width = 975;
    constexpr int height = 612;

    void setActiveMode (mivutest::TestTrees& trees, int mode)
    {
        trees.device().setProperty (MivuProperties::ActiveModePropertyId, mode, nullptr);
    }

    juce::String contentView (mivutest::TestTrees& trees)
    {
        return trees.ui()[UiProperties::ContentViewPropertyId].toString();
    }

    juce::ComponentAnimator& animator() { return juce::Desktop::getInstance().getAnimator(); }

    // The home view alone in a window, laid out and settled.
    struct HomeView
    {
        explicit HomeView (int activeMode, int h = height)
        {
            setActiveMode (trees, activeMode);
            view.init (trees.persistentRoot, trees.runtimeRoot);
            window = std::make_unique<mivutest::ScreenTestWindow> (view, width, h);
        }

        bool settle()
        {
            return window->waitUntilShown() && mivutest::waitOutAnimations();
        }

        mivutest::TestTrees trees;
        QuadViewContentComponent view;
        std::unique_ptr<mivutest::ScreenTestWindow> window;
    };

    // With h = 612: the large square 612 wide, centred; a column 204 wide,
    // slots 204 high, small squares of 193 centred in them.
    juce::Rectangle<int> smallInSlot (int slot, int slotHeight = 204, int h = height)
    {
        const int c = h / 3;
        const int side = (int) (0.95 * c);
        return { width - c + c / 2 - side / 2, slot * (h / 3) + slotHeight / 2 - side / 2, side, side };
    }

    const juce::Rectangle<int> largeSquare { width / 2 - height / 2, 0, height, height };
}

TEST (HomeView, TheActiveModeIsLargeInTheMiddleAndTheOthersFillTheColumnInOrder)
{
    HomeView home (MivuMode::chords);
    ASSERT_TRUE (home.settle());

    EXPECT_EQ (home.view.getPanel (MivuMode::chords).getBounds(), largeSquare);
    EXPECT_EQ (home.view.getPanel (MivuMode::drums).getBounds(), smallInSlot (0));
    EXPECT_EQ (home.view.getPanel (MivuMode::bass).getBounds(), smallInSlot (1));
    EXPECT_EQ (home.view.getPanel (MivuMode::lead).getBounds(), smallInSlot (2));
    EXPECT_EQ (smallInSlot (2), juce::Rectangle<int> (777, 414, 193, 193));

    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ (home.view.getPanel (mode).isEmphasised(), mode == MivuMode::chords) << mode;

    // The large panel's highlight has risen in full, the others' stayed out.
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return home.view.getPanel (MivuMode::chords).getHighlightLevel() == 1.0f; }, 5000));
    EXPECT_EQ (home.view.getPanel (MivuMode::lead).getHighlightLevel(), 0.0f);

    const auto image = home.window->captureSettled();
    // The grey side tab on the left edge, the gradient beside it.
    EXPECT_TRUE (mivutest::pixelIs (image, 5, 500, MivuColors::SideTabBg, 2));
    EXPECT_TRUE (mivutest::pixelIs (image, 42, 324, MivuColors::SideTabBg, 2));
    EXPECT_FALSE (mivutest::pixelIs (image, 35, 120, MivuColors::SideTabBg, 10)) << "no bulge above the tab";
    // The white "BROWSE" runs down the tab's bulge.
    const auto text = mivutest::boundsOfColour (image.getClippedImage ({ 0, 0, 60, height }), juce::Colours::white, 40);
    EXPECT_FALSE (text.isEmpty());
    EXPECT_GT (text.getHeight(), 3 * text.getWidth()) << "turned to read from top to bottom";
    EXPECT_NEAR (text.getCentreY(), 324, 4);
    // The Chords name in the middle of the large panel.
    EXPECT_GT (mivutest::countPixels (image, largeSquare.withSizeKeepingCentre (300, 80), juce::Colour (0xfffc832c), 30), 40);
    home.window->keepScreenshot ("home-layout");
}

TEST (HomeView, SwitchingTheActiveModeMovesOnlyThePanelsWhoseSlotChanged)
{
    // Every move of a panel is heard: on a busy machine a half-second
    // animation can be over before the test first looks at it.
    struct Moves : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool) override { ++count[&c]; }
        std::map<juce::Component*, int> count;
    } moves;

    HomeView home (MivuMode::chords);
    ASSERT_TRUE (home.settle());
    for (int mode = 0; mode < 4; ++mode)
        home.view.getPanel (mode).addComponentListener (&moves);
    auto movesOf = [&] (int mode) { return moves.count[&home.view.getPanel (mode)]; };

    setActiveMode (home.trees, MivuMode::lead);
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return home.view.getLastSlot (MivuMode::lead) == 0; }));

    EXPECT_EQ (animator().getComponentDestination (&home.view.getPanel (MivuMode::lead)), largeSquare);
    EXPECT_EQ (animator().getComponentDestination (&home.view.getPanel (MivuMode::chords)), smallInSlot (2));
    EXPECT_EQ (home.view.getIndexOfChildComponent (&home.view.getTabClickArea()), home.view.getNumChildComponents() - 1)
        << "the tab stays clickable over the panels";

    ASSERT_TRUE (mivutest::waitOutAnimations());
    EXPECT_GT (movesOf (MivuMode::lead), 0);
    EXPECT_GT (movesOf (MivuMode::chords), 0);
    EXPECT_EQ (movesOf (MivuMode::drums), 0);
    EXPECT_EQ (movesOf (MivuMode::bass), 0);
    EXPECT_EQ (home.view.getPanel (MivuMode::lead).getBounds(), largeSquare);
    EXPECT_EQ (home.view.getPanel (MivuMode::chords).getBounds(), smallInSlot (2));
    EXPECT_EQ (home.view.getPanel (MivuMode::drums).getBounds(), smallInSlot (0));
    EXPECT_TRUE (home.view.getPanel (MivuMode::lead).isEmphasised());
    EXPECT_FALSE (home.view.getPanel (MivuMode::chords).isEmphasised());
}

TEST (HomeView, WithoutAPlayedModeActiveAllFourAreSmall)
{
    // 614 high: the column's thirds are 204 and the fourth slot keeps the
    // 2 pixels left at the bottom, its square centred there.
    HomeView home (MivuMode::mixer, 614);
    ASSERT_TRUE (home.settle());

    const int h = 614;
    EXPECT_EQ (home.view.getPanel (MivuMode::drums).getBounds(), smallInSlot (0, 204, h));
    EXPECT_EQ (home.view.getPanel (MivuMode::bass).getBounds(), smallInSlot (1, 204, h));
    EXPECT_EQ (home.view.getPanel (MivuMode::chords).getBounds(), smallInSlot (2, 204, h));
    EXPECT_EQ (home.view.getPanel (MivuMode::lead).getBounds(), smallInSlot (3, 2, h));
    for (int mode = 0; mode < 4; ++mode)
    {
        EXPECT_FALSE (home.view.getPanel (mode).isEmphasised()) << mode;
        EXPECT_EQ (home.view.getLastSlot (mode), mode + 1);
    }
}

TEST (HomeView, TheSideTabFollowsTheHeightAndTheBrowsersTabs)
{
    QuadViewContentComponent view;
    mivutest::TestTrees trees;
    view.init (trees.persistentRoot, trees.runtimeRoot);
    view.setSize (width, height);

    EXPECT_FLOAT_EQ (QuadViewContentComponent::tabLength (height), 159.12f);
    EXPECT_NEAR (view.getTabTextCentre().x, 28.5f, 1e-4);
    EXPECT_NEAR (view.getTabTextCentre().y, 324.36f, 1e-3);

    auto firstPoint = [&view]
    {
        juce::Path::Iterator it (view.getTabOutline());
        it.next();
        return juce::Point<float> (it.x1, it.y1);
    };

    // Before the browsers publish their tabs' bottom, 51 + 15.
    EXPECT_EQ (firstPoint(), juce::Point<float> (15.0f, 66.0f));
    const auto outline = view.getTabOutline().getBounds();
    EXPECT_FLOAT_EQ (outline.getX(), -5.0f);
    EXPECT_FLOAT_EQ (outline.getRight(), 45.0f);
    EXPECT_FLOAT_EQ (outline.getY(), 51.0f);
    EXPECT_FLOAT_EQ (outline.getBottom(), height + 5.0f);
    // The click area spans 1.1 tab lengths from the bulge's top.
    EXPECT_EQ (view.getTabClickArea().getBounds(), juce::Rectangle<int> (0, 230, 45, 175));

    trees.ui().setProperty (UiProperties::BrowserTabsBottomY, 80, nullptr);
    EXPECT_EQ (firstPoint(), juce::Point<float> (15.0f, 95.0f));
    EXPECT_FLOAT_EQ (view.getTabOutline().getBounds().getY(), 80.0f);
}

TEST (HomeView, OnThePresetsTabTheSideTabTakesTheActiveModesColour)
{
    HomeView home (MivuMode::bass);
    ASSERT_TRUE (home.settle());

    struct Case { const char* tab; int mode; juce::Colour expected; };
    const Case cases[] = {
        { "browserPresets", MivuMode::bass, juce::Colour (0xff1dafe7) },
        { "browserPresets", MivuMode::lead, juce::Colour (0xffce48d7) },
        { "browserSongs", MivuMode::lead, MivuColors::SideTabBg },
        { "browserLoops", MivuMode::drums, MivuColors::SideTabBg },
        { "browserPresets", MivuMode::drums, juce::Colour (0xff17d182) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tab) + " " + juce::String (c.mode));
        home.trees.ui().setProperty (UiProperties::ContentBrowserViewId, c.tab, nullptr);
        setActiveMode (home.trees, c.mode);
        EXPECT_TRUE (home.window->waitForPixels ([&] (const juce::Image& image)
        {
            return mivutest::pixelIs (image, 5, 500, c.expected, 2);
        })) << mivutest::pixelIs (home.window->lastCapture(), 5, 500, c.expected, 2).message();
    }

    // An active mode outside the table leaves the presets tab see-through.
    setActiveMode (home.trees, 7);
    home.trees.ui().setProperty (UiProperties::ContentBrowserViewId, "browserPresets", nullptr);
    ASSERT_TRUE (mivutest::waitOutAnimations());
    const auto image = home.window->captureSettled();
    EXPECT_FALSE (mivutest::pixelIs (image, 5, 500, MivuColors::SideTabBg, 10));
    EXPECT_FALSE (mivutest::pixelIs (image, 5, 500, juce::Colour (0xff17d182), 10));

    // In the loop editor view neither tab nor text is drawn, only the gradient.
    home.trees.ui().setProperty (UiProperties::ContentViewPropertyId, "loopEditor", nullptr);
    home.view.repaint();
    const auto editorImage = home.window->captureSettled();
    EXPECT_EQ (mivutest::countPixels (editorImage, { 0, 0, 50, height }, juce::Colours::white, 40), 0);
    EXPECT_TRUE (mivutest::pixelIs (editorImage, 5, 500, editorImage.getPixelAt (60, 500), 2)) << "no tab over the gradient";
}

TEST (HomeView, TheTabTogglesBetweenHomeAndBrowserOnTheRelease)
{
    ASSERT_TRUE (mivutest::xdo::available());
    HomeView home (MivuMode::drums);
    ASSERT_TRUE (home.settle());
    mivutest::MouseWatcher mouse (home.view);

    const auto tab = home.window->toScreen ({ 30, 324 });
    ASSERT_TRUE (mivutest::xdo::click (tab));
    ASSERT_TRUE (mouse.waitForUps (1));
    EXPECT_EQ (contentView (home.trees), "browser");

    // Pressed on the tab and released far off it: it still toggles.
    ASSERT_TRUE (mivutest::xdo::drag (tab, home.window->toScreen ({ 500, 100 }), 4));
    ASSERT_TRUE (mouse.waitForUps (2));
    EXPECT_EQ (contentView (home.trees), "home");

    // A click beside the tab's bulge changes nothing.
    ASSERT_TRUE (mivutest::xdo::click (home.window->toScreen ({ 30, 120 })));
    ASSERT_TRUE (mouse.waitForUps (3));
    EXPECT_EQ (contentView (home.trees), "home");
}

TEST (HomeView, TheBrowserColumnStacksAllFourAndDimsTheOthers)
{
    HomeView home (MivuMode::bass);
    ASSERT_TRUE (home.settle());

    home.trees.ui().setProperty (UiProperties::ContentViewPropertyId, "browser", nullptr);
    home.view.setSize (195, 613);
    ASSERT_TRUE (mivutest::waitOutAnimations());

    // A quarter each (153), the rest to Lead; 25 in, as wide as the view.
    const juce::Rectangle<int> expected[] = { { 25, 0, 195, 153 }, { 25, 153, 195, 153 }, { 25, 306, 195, 153 }, { 25, 459, 195, 154 } };
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (mode);
        auto& panel = home.view.getPanel (mode);
        EXPECT_EQ (panel.getBounds(), expected[mode]);
        EXPECT_EQ (panel.isEmphasised(), mode == MivuMode::bass);
        EXPECT_NEAR (panel.getAlpha(), mode == MivuMode::bass ? 1.0f : 0.5f, 0.01); // kept in 8 bits
        EXPECT_FALSE (panel.clearButton.isVisible());
    }
}
