#include "gui/widgets/VerticalScrollOverlay.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
    struct ScrollOverlay : public testing::Test
    {
        void SetUp() override
        {
            overlay.setBounds (0, 0, 300, 400);
            overlay.setScrollRange ({ 0.0, 1000.0 });
            overlay.setScrollPosition (500.0);
            overlay.onClick = [this] (const juce::MouseEvent&) { ++clicks; };
            overlay.onPositionChanged = [this] { ++changes; };
        }

        VerticalScrollOverlay overlay;
        int clicks = 0;
        int changes = 0;
    };
}

TEST_F (ScrollOverlay, PressesThatHardlyMovedAreClicksAndMoveNothing)
{
    struct Case { const char* what; int drags; float endY; bool click; double position; };
    const Case cases[] = {
        { "three drags, released 20 px lower", 3, 220, true, 500 },
        { "four drags, released 29 px higher", 4, 171, true, 500 },
        { "eleven drags back to the start", 11, 200, false, 500 },
        { "three drags, released 30 px lower", 3, 230, false, 500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clicks = 0;
        changes = 0;
        mivutest::SyntheticMouse mouse (overlay);
        mouse.down ({ 150, 200 });
        for (int i = 1; i <= c.drags; ++i)
            mouse.drag ({ 150, i == c.drags ? c.endY : 200.0f + (float) (i % 3) * 10.0f }, 20.0 * i);
        mouse.up ({ 150, c.endY }, 300.0);

        EXPECT_EQ (clicks, c.click ? 1 : 0);
        if (c.drags < 5)
        {
            EXPECT_DOUBLE_EQ (overlay.getScrollPosition(), c.position) << "the first four drag events move nothing";
            EXPECT_EQ (changes, 0);
        }
        overlay.setScrollPosition (500.0);
    }
}

TEST_F (ScrollOverlay, AWheelStepOfATenthScrollsTenPixelsUp)
{
    mivutest::SyntheticMouse mouse (overlay);
    mouse.wheel ({ 150, 200 }, 0.1f);
    EXPECT_NEAR (overlay.getScrollPosition(), 490.0, 1e-4);
    EXPECT_EQ (changes, 2) << "once from the position, once directly";

    // The range holds.
    mouse.wheel ({ 150, 200 }, 10.0f);
    EXPECT_DOUBLE_EQ (overlay.getScrollPosition(), 0.0);
}

TEST_F (ScrollOverlay, AReleasedDragGlidesOnAndStops)
{
    mivutest::SyntheticMouse mouse (overlay);
    mouse.down ({ 150, 300 });
    for (int i = 1; i <= 8; ++i)
        mouse.drag ({ 150, 300.0f - 15.0f * (float) i }, 16.0 * i);

    // Dragging up scrolls further down the content.
    const double released = overlay.getScrollPosition();
    EXPECT_GT (released, 500.0);
    mouse.up ({ 150, 180 }, 140.0);
    EXPECT_EQ (clicks, 0);

    EXPECT_TRUE (mivutest::pumpUntil ([&] { return overlay.getScrollPosition() > released + 5.0; }, 5000)) << "it glides on";
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return overlay.scrollPosition.behaviour.isStopped (overlay.getScrollPosition()); }, 20000))
        << "and stops";
    const double stopped = overlay.getScrollPosition();
    mivutest::pumpFor (100);
    EXPECT_DOUBLE_EQ (overlay.getScrollPosition(), stopped);
    EXPECT_LE (stopped, 1000.0);
}
