#include "foundation/UiProperties.h"
#include "gui/content/ContentComponent.h"
#include "gui/widgets/MivuColors.h"
#include "tests/gui/AnimationWait.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/support/TestTrees.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    constexpr int width = 975;
    constexpr int height = 612;
    constexpr int strip = 195; // 20 % of 975

    void writeView (mivutest::TestTrees& trees, const juce::String& view)
    {
        trees.ui().setProperty (UiProperties::ContentViewPropertyId, view, nullptr);
    }

    struct ViewState
    {
        bool visible;
        juce::Rectangle<int> bounds;
    };

    void expectView (juce::Component& view, const ViewState& expected, const char* name)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (view.isVisible(), expected.visible);
        EXPECT_EQ (view.getBounds(), expected.bounds);
        EXPECT_EQ (view.getAlpha(), 1.0f);
    }

    const juce::Rectangle<int> full { 0, 0, width, height };
    const juce::Rectangle<int> offLeft { -width, 0, width, height };
    const juce::Rectangle<int> homeStrip { width - strip, 0, strip, height };
    const juce::Rectangle<int> browserArea { 0, 0, width - strip, height };
    const juce::Rectangle<int> never {};

    // A content area over fresh trees, initialised on a first view (the
    // trees' "home" unless given) and shown in a window of the usual size.
    struct ShownContent
    {
        explicit ShownContent (const char* firstView = nullptr, juce::Colour below = juce::Colours::black)
        {
            if (firstView != nullptr)
                writeView (trees, firstView);
            content.init (trees.persistentRoot, trees.runtimeRoot);
            window = std::make_unique<mivutest::ScreenTestWindow> (content, width, height, below);
        }

        mivutest::TestTrees trees;
        ContentComponent content;
        std::unique_ptr<mivutest::ScreenTestWindow> window;
    };
}

// Each row starts a content area on its "from" view (shown at once, laid out
// for it), switches to "to" and waits the move out.
TEST (ContentArea, EveryViewSwitchEndsWithItsViewsInPlace)
{
    struct Case
    {
        const char* from;
        const char* to;
        ViewState home, browsers, loopEditor;
    };

    const Case cases[] = {
        { "home", "browser", { true, homeStrip }, { true, browserArea }, { false, never } },
        { "home", "loopEditor", { true, full }, { false, never }, { true, full } },
        { "home", "settings", { false, full }, { false, never }, { false, never } },
        // The browsers slide out but stay visible, off to the left.
        { "browser", "home", { true, full }, { true, offLeft }, { false, never } },
        { "browser", "loopEditor", { false, homeStrip }, { false, browserArea }, { true, never } },
        { "browser", "", { false, homeStrip }, { false, browserArea }, { false, never } },
        // Home grows out of the centre over the loop editor, which stays.
        { "loopEditor", "home", { true, full }, { false, never }, { true, full } },
        { "loopEditor", "browser", { false, never }, { false, never }, { false, full } },
        { "settings", "home", { true, full }, { false, never }, { false, never } },
        { "settings", "loopEditor", { false, never }, { false, never }, { true, never } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + c.to);
        ShownContent shown (c.from);
        auto& trees = shown.trees;
        auto& content = shown.content;
        ASSERT_TRUE (shown.window->waitUntilShown());

        writeView (trees, c.to);
        ASSERT_TRUE (mivutest::waitOutAnimations());

        EXPECT_EQ (content.getCurrentView(), juce::String (c.to));
        expectView (content.getHomeView(), c.home, "home view");
        expectView (content.getBrowsers(), c.browsers, "browsers");
        expectView (content.getLoopEditor(), c.loopEditor, "loop editor");

        // The shadow stays on top of whatever moved, over the whole area.
        EXPECT_EQ (content.getIndexOfChildComponent (&content.getShadowOverlay()), content.getNumChildComponents() - 1);
        EXPECT_EQ (content.getShadowOverlay().getBounds(), full);
    }
}

TEST (ContentArea, ChildrenAndOverlayAreSetUpInOrder)
{
    ContentComponent content;
    ASSERT_EQ (content.getNumChildComponents(), 4);
    EXPECT_EQ (content.getChildComponent (0), &content.getHomeView());
    EXPECT_EQ (content.getChildComponent (1), &content.getBrowsers());
    EXPECT_EQ (content.getChildComponent (2), &content.getLoopEditor());
    EXPECT_EQ (content.getChildComponent (3), &content.getShadowOverlay());

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (content.getChildComponent (i)->isVisible());

    auto& overlay = content.getShadowOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    bool clicks = true, childClicks = true;
    overlay.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
}

TEST (ContentArea, WritingTheCurrentViewStartsNothing)
{
    ShownContent shown;
    auto& trees = shown.trees;
    auto& content = shown.content;
    ASSERT_TRUE (shown.window->waitUntilShown());

    writeView (trees, "browser");
    ASSERT_TRUE (mivutest::waitOutAnimations());

    // The same value once more, announced even though unchanged.
    UiProperties writer;
    writer.wrap (trees.runtimeRoot);
    writer.setOnlyNotifyOnChange (false);
    writer.setContentView ("browser", true);
    content.updateContentView ("browser");

    auto& animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_FALSE (animator.isAnimating (&content.getHomeView()));
    EXPECT_FALSE (animator.isAnimating (&content.getBrowsers()));
    EXPECT_EQ (content.getHomeView().getBounds(), homeStrip);
    EXPECT_EQ (content.getBrowsers().getBounds(), browserArea);
}

TEST (ContentArea, AnEmptyViewShowsNothingAndTheFirstValueAppearsWithoutAMove)
{
    ShownContent shown ("", juce::Colours::red);
    auto& trees = shown.trees;
    auto& content = shown.content;
    auto& window = *shown.window;
    ASSERT_TRUE (window.waitUntilShown());

    EXPECT_EQ (content.getCurrentView(), juce::String());
    for (auto* view : { (juce::Component*) &content.getHomeView(), (juce::Component*) &content.getBrowsers(),
                        (juce::Component*) &content.getLoopEditor() })
        EXPECT_FALSE (view->isVisible());

    // Only the window's own red shows through, under the shadow's fringe.
    const auto empty = window.captureSettled();
    EXPECT_TRUE (mivutest::areaIs (empty, { 0, 30, width, height - 30 }, juce::Colours::red));
    EXPECT_LT (empty.getPixelAt (400, 0).getRed(), empty.getPixelAt (400, 40).getRed()) << "the shadow darkens the top";

    writeView (trees, "browser");
    auto& animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_FALSE (animator.isAnimating (&content.getBrowsers()));
    EXPECT_FALSE (animator.isAnimating (&content.getHomeView()));
    EXPECT_TRUE (content.getBrowsers().isVisible());
    EXPECT_FALSE (content.getHomeView().isVisible());
    EXPECT_EQ (content.getCurrentView(), juce::String ("browser"));
}

TEST (ContentArea, HomeToBrowserSlidesTheBrowserInFromTheLeft)
{
    ShownContent shown;
    auto& trees = shown.trees;
    auto& content = shown.content;
    auto& window = *shown.window;
    ASSERT_TRUE (window.waitUntilShown());

    writeView (trees, "browser");
    auto& animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_TRUE (animator.isAnimating (&content.getHomeView()));
    EXPECT_TRUE (animator.isAnimating (&content.getBrowsers()));
    EXPECT_EQ (content.getBrowsers().getBounds(), offLeft) << "starts off screen";
    EXPECT_EQ (animator.getComponentDestination (&content.getHomeView()), homeStrip);
    EXPECT_EQ (animator.getComponentDestination (&content.getBrowsers()), browserArea);
    EXPECT_LT (content.getIndexOfChildComponent (&content.getBrowsers()),
               content.getIndexOfChildComponent (&content.getHomeView())) << "the browser slides in behind the home view";

    // Half way, the browser's left edge is on its way in from the left.
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return content.getBrowsers().getX() > -width / 2; }, 5000));
    ASSERT_TRUE (mivutest::waitOutAnimations());

    // The home view's panels followed it into its strip: stacked by
    // quarters, the active Drums panel at full opacity, the others dimmed.
    auto& home = content.getHomeView();
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (mode);
        EXPECT_EQ (home.getPanel (mode).getBounds(), juce::Rectangle<int> (25, mode * 153, strip, 153));
        EXPECT_NEAR (home.getPanel (mode).getAlpha(), mode == 0 ? 1.0f : 0.5f, 0.01f);
    }

    // Back home and to the browser again: it slides in from off screen once more.
    writeView (trees, "home");
    ASSERT_TRUE (mivutest::waitOutAnimations());
    EXPECT_EQ (content.getBrowsers().getBounds(), offLeft);
    EXPECT_EQ (home.getPanel (0).getBounds(), juce::Rectangle<int> (width / 2 - height / 2, 0, height, height)) << "Drums large again";
    EXPECT_EQ (home.getPanel (3).getBounds(), juce::Rectangle<int> (777, 414, 193, 193));
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ (home.getPanel (mode).getAlpha(), 1.0f);
    writeView (trees, "browser");
    EXPECT_EQ (animator.getComponentDestination (&content.getBrowsers()), browserArea);
    ASSERT_TRUE (mivutest::waitOutAnimations());

    const auto image = window.captureSettled();
    // The browser shell's gradient left, the home strip's grey tab edge right.
    EXPECT_TRUE (mivutest::pixelIs (image, 400, 306, content.getBrowsers().createComponentSnapshot ({ 400, 306, 1, 1 }).getPixelAt (0, 0), 3));
    EXPECT_TRUE (mivutest::pixelIs (image, width - strip + 5, height - 20, MivuColors::SideTabBg, 3));
    window.keepScreenshot ("browser-layout");
}

TEST (ContentArea, HomeGrowsOutOfTheCentreWhenLeavingTheLoopEditor)
{
    ShownContent shown;
    auto& trees = shown.trees;
    auto& content = shown.content;
    auto& window = *shown.window;
    ASSERT_TRUE (window.waitUntilShown());

    writeView (trees, "loopEditor");
    EXPECT_EQ (content.getLoopEditor().getBounds(), juce::Rectangle<int> (width / 2 - 1, height / 2 - 1, 2, 2));
    EXPECT_FALSE (content.getBrowsers().isVisible());
    ASSERT_TRUE (mivutest::waitOutAnimations());

    // The loop editor's black fills the area.
    EXPECT_TRUE (mivutest::pixelIs (window.captureSettled(), width / 2, height - 60, juce::Colours::black));

    writeView (trees, "home");
    EXPECT_EQ (content.getHomeView().getBounds(), juce::Rectangle<int> (width / 2 - 1, height / 2 - 1, 2, 2));
    EXPECT_GT (content.getIndexOfChildComponent (&content.getHomeView()),
               content.getIndexOfChildComponent (&content.getLoopEditor()));
    ASSERT_TRUE (mivutest::waitOutAnimations());
    EXPECT_EQ (content.getHomeView().getBounds(), full);
}

TEST (ContentArea, OnAResizeTheBrowserStripStaysAFifthOfTheWidth)
{
    mivutest::TestTrees trees;
    writeView (trees, "browser");
    ContentComponent content;
    content.init (trees.persistentRoot, trees.runtimeRoot);

    struct Case { int width; int strip; };
    for (const auto c : { Case { 975, 195 }, Case { 1203, 240 }, Case { 4, 0 }, Case { 0, 0 } })
    {
        SCOPED_TRACE (c.width);
        content.setSize (c.width, 500);
        EXPECT_EQ (content.getHomeView().getBounds(), juce::Rectangle<int> (c.width - c.strip, 0, c.strip, 500));
        EXPECT_EQ (content.getBrowsers().getBounds(), juce::Rectangle<int> (0, 0, c.width - c.strip, 500));
    }
}
