#include "gui/widgets/PageChangeBehaviour.h"
#include "gui/widgets/PageScrollOverlay.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
    // A 600 px page, three pages, after a layout.
    void layOut (PageChangeBehaviour& b, int pages = 3, int page = 1)
    {
        b.numPages = pages;
        b.pageWidth = 600.0f;
        b.fastSpeed = 3000.0f;
        b.slowSpeed = 1800.0f;
        b.flickVelocity = 150.0f;
        b.maxPosition = (pages - 1) * 600.0;
        b.pageIndex = page;
    }

    void dragThrough (PageChangeBehaviour& b, std::initializer_list<double> positions, double velocity)
    {
        for (auto p : positions)
            b.releasedWithVelocity (p, velocity);
    }

    // Timer steps of 16 ms from `position` until the behaviour stops.
    std::vector<double> release (PageChangeBehaviour& b, double position, double elapsed = 0.016)
    {
        std::vector<double> steps;
        for (int i = 0; i < 500; ++i)
        {
            position = b.getNextPosition (position, elapsed);
            steps.push_back (position);
            if (b.isStopped (position))
                break;
        }
        return steps;
    }
}

TEST (PageChangeBehaviour, ReleasesSnapBackOrOnByDistanceAndSpeed)
{
    struct Case
    {
        const char* what;
        int startPage;
        std::initializer_list<double> drags;
        double velocity;
        double firstStep;  // position after the first timer step
        double landing;
        int page;
    };

    const Case cases[] = {
        { "slow 150 px: back at the first step", 1, { 600, 650, 700, 750 }, 100, 600, 600, 1 },
        { "slow 200 px: on at 1800 px/s", 1, { 600, 700, 800 }, 100, 800 + 0.016 * 1800, 1200, 2 },
        { "slow 200 px backwards", 1, { 600, 500, 400 }, -100, 400 - 0.016 * 1800, 0, 0 },
        { "flick of 20 px: on at 3000 px/s", 1, { 600, 620 }, 500, 620 + 0.016 * 3000, 1200, 2 },
        { "flick backwards", 1, { 600, 580 }, -500, 580 - 0.016 * 3000, 0, 0 },
        { "a last step against the drag follows the drag", 1, { 600, 700, 800 }, -100, 800 + 0.016 * 1800, 1200, 2 },
        { "before the first page, short", 0, { 0, -50, -100 }, -100, 0, 0, 0 },
        { "before the first page, long", 0, { 0, -200, -300 }, -100, 0, 0, 0 },
        { "past the last page", 2, { 1200, 1300, 1400 }, 100, 1200, 1200, 2 },
        { "past the last page, flicked", 2, { 1200, 1400 }, 900, 1200, 1200, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PageChangeBehaviour b;
        layOut (b, 3, c.startPage);
        dragThrough (b, c.drags, c.velocity);

        const auto steps = release (b, *std::prev (c.drags.end()));
        ASSERT_FALSE (steps.empty());
        EXPECT_NEAR (steps.front(), c.firstStep, 0.01);
        EXPECT_DOUBLE_EQ (steps.back(), c.landing);
        EXPECT_EQ (b.getPage(), c.page);
        EXPECT_TRUE (b.isStopped (steps.back()));

        // It moves steadily in one direction, never past where it lands.
        for (size_t i = 1; i < steps.size(); ++i)
            EXPECT_LE (std::abs (steps[i] - c.landing), std::abs (steps[i - 1] - c.landing) + 1e-9);
    }
}

TEST (PageChangeBehaviour, OneGestureNeverMovesTwoPages)
{
    PageChangeBehaviour b;
    layOut (b, 5, 1);
    dragThrough (b, { 600, 1100, 1700 }, 100); // a page and a half
    const auto steps = release (b, 1700);
    EXPECT_EQ (steps.size(), 1u);
    EXPECT_DOUBLE_EQ (steps.back(), 1200);
    EXPECT_EQ (b.getPage(), 2);
}

TEST (PageChangeBehaviour, TimerStepsCountAtMostTwentyMilliseconds)
{
    PageChangeBehaviour b;
    layOut (b);
    dragThrough (b, { 600, 700, 800 }, 100);
    EXPECT_NEAR (b.getNextPosition (800, 0.5), 800 + 0.02 * 1800, 1e-6);
    EXPECT_NEAR (b.getNextPosition (836, 0.0), 836 + 0.001 * 1800, 1e-6);
}

TEST (PageChangeBehaviour, APageChangeIsReportedAfterTheStep)
{
    PageChangeBehaviour b;
    layOut (b);
    std::vector<int> reported;
    b.onPageChanged = [&] (int page) { reported.push_back (page); };

    dragThrough (b, { 600, 700, 800 }, 100);
    release (b, 800);
    EXPECT_TRUE (reported.empty()) << "values notify asynchronously";
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! reported.empty(); }, 2000));
    EXPECT_EQ (reported, std::vector<int> ({ 2 }));
}

namespace
{
    struct Overlay : public testing::Test
    {
        void SetUp() override
        {
            overlay.numPages = 3;
            overlay.pagePosition.behaviour.numPages = 3;
            overlay.setBounds (0, 0, 600, 300);
            overlay.onClick = [this] (const juce::MouseEvent&) { ++clicks; };
            overlay.onPositionChanged = [this] (double p) { positions.push_back (p); };
        }

        PageScrollOverlay overlay;
        int clicks = 0;
        std::vector<double> positions;
    };
}

TEST_F (Overlay, IsBuiltWithItsPagingSettings)
{
    PageScrollOverlay fresh;
    EXPECT_EQ (fresh.getName(), "DragScrollOverlay");
    EXPECT_FLOAT_EQ (fresh.pagePosition.behaviour.flickVelocity, 150.0f);
    EXPECT_FLOAT_EQ (fresh.pagePosition.behaviour.fastSpeed, 5000.0f);
    EXPECT_FLOAT_EQ (fresh.pagePosition.behaviour.slowSpeed, 2400.0f);
    EXPECT_FLOAT_EQ (fresh.pagePosition.behaviour.pageWidth, -1.0f);

    // The layout takes the speeds from the width; the flick threshold stays.
    EXPECT_FLOAT_EQ (overlay.pagePosition.behaviour.fastSpeed, 3000.0f);
    EXPECT_FLOAT_EQ (overlay.pagePosition.behaviour.slowSpeed, 1800.0f);
    EXPECT_FLOAT_EQ (overlay.pagePosition.behaviour.pageWidth, 600.0f);
    EXPECT_DOUBLE_EQ (overlay.pagePosition.behaviour.maxPosition, 1200.0);
    EXPECT_FLOAT_EQ (overlay.pagePosition.behaviour.flickVelocity, 150.0f);
}

TEST_F (Overlay, TheFirstFourDragEventsMoveNothing)
{
    mivutest::SyntheticMouse mouse (overlay);
    mouse.down ({ 500, 150 });
    for (int i = 1; i <= 4; ++i)
        mouse.drag ({ 500.0f - 20.0f * (float) i, 150 }, 10.0 * i);

    EXPECT_DOUBLE_EQ (overlay.pagePosition.getPosition(), 0.0);
    EXPECT_TRUE (positions.empty());
    EXPECT_FALSE (overlay.dragged);

    mouse.drag ({ 400, 150 }, 50.0);
    EXPECT_DOUBLE_EQ (overlay.pagePosition.getPosition(), 100.0) << "dragging left shows later pages";
    EXPECT_TRUE (overlay.dragged);
    ASSERT_FALSE (positions.empty());
    EXPECT_DOUBLE_EQ (positions.back(), 100.0);
}

TEST_F (Overlay, APressThatHardlyMovedIsAClick)
{
    struct Case { const char* what; int drags; float travel; bool click; };
    const Case cases[] = {
        { "no drag", 0, 0.0f, true },
        { "three drags, 20 px", 3, 20.0f, true },
        { "nine drags, 29 px", 9, 29.0f, true },
        { "three drags, 30 px", 3, 30.0f, false },
        { "ten drags back to the start", 10, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clicks = 0;
        mivutest::SyntheticMouse mouse (overlay);
        mouse.down ({ 300, 150 });
        for (int i = 1; i <= c.drags; ++i)
            mouse.drag ({ 300.0f - (i == c.drags ? c.travel : 5.0f), 150 }, 10.0 * i);
        mouse.up ({ 300.0f - c.travel, 150 }, 200.0);
        EXPECT_EQ (clicks, c.click ? 1 : 0);
        overlay.resized();
    }
}

TEST_F (Overlay, DotsFollowThePageCount)
{
    EXPECT_EQ (overlay.pageSelector.getWidth(), 51);
    EXPECT_EQ (overlay.pageSelector.getHeight(), 13);
    EXPECT_EQ (overlay.pageSelector.getBounds().getCentre(), juce::Point<int> (300, 280));
    ASSERT_EQ (overlay.pageSelector.pageButtons.size(), 3u);

    int previousRight = -1;
    for (auto& dot : overlay.pageSelector.pageButtons)
    {
        EXPECT_EQ (dot->getWidth(), 13);
        EXPECT_EQ (dot->getHeight(), 13);
        EXPECT_GE (dot->getX(), previousRight);
        previousRight = dot->getRight();
    }
    EXPECT_EQ (overlay.pageSelector.pageButtons.front()->getX(), 0);
    EXPECT_EQ (overlay.pageSelector.pageButtons.back()->getRight(), 51);
    EXPECT_TRUE (overlay.pageSelector.pageButtons[0]->getToggleState());
    EXPECT_EQ (overlay.pageSelector.pageButtons[2]->getName(), "2");

    PageScrollOverlay single;
    single.setBounds (0, 0, 600, 300);
    EXPECT_TRUE (single.pageSelector.pageButtons.empty());

    // The current dot is a light blue disc in a white ring.
    const auto dot = overlay.pageSelector.pageButtons[0]->createComponentSnapshot ({ 0, 0, 13, 13 }, true, 1.0f);
    EXPECT_TRUE (mivutest::pixelIs (dot, 6, 6, juce::Colour (72, 72, 255), 1));
    EXPECT_EQ (PageSelectorButtonLAF::selectedFill(), juce::Colour (72, 72, 255));
}

TEST_F (Overlay, ClickingADotAsksForItsPageOnce)
{
    std::vector<int> asked;
    overlay.pageSelector.onPageSelected = [&] (int page) { asked.push_back (page); };
    overlay.pageSelector.pageButtons[2]->triggerClick();
    overlay.pageSelector.pageButtons[2]->triggerClick();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! asked.empty(); }, 2000));
    mivutest::pumpFor (50);
    EXPECT_EQ (asked, std::vector<int> ({ 2 }));
    EXPECT_TRUE (overlay.pageSelector.pageButtons[2]->getToggleState());
    EXPECT_FALSE (overlay.pageSelector.pageButtons[0]->getToggleState());
}

TEST_F (Overlay, AResizeKeepsTheCurrentPageEvenInTheMiddleOfAGesture)
{
    overlay.pagePosition.behaviour.pageIndex = 1;
    overlay.setSize (500, 300);
    EXPECT_DOUBLE_EQ (overlay.pagePosition.getPosition(), 500.0);

    mivutest::SyntheticMouse mouse (overlay);
    mouse.down ({ 400, 150 });
    for (int i = 1; i <= 6; ++i)
        mouse.drag ({ 400.0f - 30.0f * (float) i, 150 }, 10.0 * i);
    ASSERT_TRUE (overlay.pagePosition.behaviour.moved);

    overlay.setSize (400, 300);
    EXPECT_EQ (overlay.pagePosition.behaviour.getPage(), 1);
    EXPECT_DOUBLE_EQ (overlay.pagePosition.getPosition(), 400.0);
    EXPECT_FALSE (overlay.pagePosition.behaviour.moved);
}

TEST (ComponentBelowDragScrollPages, FindsCloseButtonsThenVideoOverlaysThenWhatIsThere)
{
    juce::Component owner, page, holder, player, playerOverlay, close, plain;
    owner.setVisible (true);
    owner.setBounds (0, 0, 600, 400);
    owner.addAndMakeVisible (page);
    page.setBounds (0, 0, 600, 300);
    page.addAndMakeVisible (holder);
    holder.setBounds (100, 50, 300, 200);
    holder.addAndMakeVisible (player);
    player.setName ("Tutorial VideoPlaybackComponent");
    player.setBounds (0, 0, 300, 200);
    player.addAndMakeVisible (playerOverlay);
    playerOverlay.setName ("VideoOverlay");
    playerOverlay.setBounds (0, 0, 300, 200);

    owner.addAndMakeVisible (close);
    close.setName ("CloseButton");
    close.setBounds (560, 10, 25, 25);
    owner.addAndMakeVisible (plain);
    plain.setBounds (0, 320, 600, 80);

    PageScrollOverlay overlay;
    owner.addAndMakeVisible (overlay);
    overlay.setBounds (0, 0, 600, 400);

    mivutest::SyntheticMouse mouse (overlay);
    struct Case { juce::Point<float> at; juce::Component* expected; };
    const Case cases[] = {
        { { 570, 20 }, &close },          // a close button wins
        { { 200, 100 }, &playerOverlay }, // a player under the pages
        { { 20, 20 }, &page },            // beside the player: the page itself
        { { 300, 350 }, &plain },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        EXPECT_EQ (getComponentBelowDragScrollPages (&overlay, &owner, mouse.eventAt (c.at, 0.0, false)), c.expected);
        EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    }
}
