#include "gui/widgets/FadeListHorizontalComponent.h"
#include "gui/widgets/FadeListVerticalComponent.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour background (0xff202128);

    template <typename List>
    void fill (List& list, int selected)
    {
        list.items = { "Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India", "Juliet" };
        list.selectedIndex = selected;
    }

    // Brightest channel value of the area: the text colour that reached it.
    int brightest (const juce::Image& image, juce::Rectangle<int> area)
    {
        int best = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                best = std::max ({ best, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
            }
        return best;
    }

    struct DragCase
    {
        int startIndex;
        int distance; // down or right
        int expectedIndex;
    };

    // Each drag is one movement: 9 px is too short, 11 px moves one item and
    // 25 px two, down or right towards the first; the ends hold.
    const DragCase dragCases[] = {
        { 5, 9, 5 },   { 5, -9, 5 },
        { 5, 11, 4 },  { 5, -11, 6 },
        { 5, 25, 3 },  { 5, -25, 7 },
        { 1, 40, 0 },  { 8, -40, 9 },
        { 0, 25, 0 },  { 9, -25, 9 },
    };
}

TEST (FadeLists, RealDragsMoveTheSelectionByTensOfPixelsWithinTheList)
{
    ASSERT_TRUE (mivutest::xdo::available());

    FadeListVerticalComponent vertical;
    FadeListHorizontalComponent horizontal;
    mivutest::ScreenTestWindow verticalWindow (vertical, 140, 220, background);
    mivutest::ScreenTestWindow horizontalWindow (horizontal, 360, 40, background);
    horizontalWindow.getHost().setTopLeftPosition (300, 60);
    ASSERT_TRUE (verticalWindow.waitUntilShown());
    ASSERT_TRUE (horizontalWindow.waitUntilShown());
    mivutest::MouseWatcher verticalMouse (vertical), horizontalMouse (horizontal);

    for (const auto& c : dragCases)
    {
        SCOPED_TRACE ("from " + juce::String (c.startIndex) + " by " + juce::String (c.distance) + " px");

        fill (vertical, c.startIndex);
        const auto from = verticalWindow.toScreen ({ 70, 110 });
        ASSERT_TRUE (mivutest::xdo::drag (from, from + juce::Point<int> (0, c.distance), 1));
        ASSERT_TRUE (verticalMouse.waitForUps (verticalMouse.downs));
        EXPECT_EQ (vertical.selectedIndex, c.expectedIndex) << "vertical";

        fill (horizontal, c.startIndex);
        const auto start = horizontalWindow.toScreen ({ 180, 20 });
        ASSERT_TRUE (mivutest::xdo::drag (start, start + juce::Point<int> (c.distance, 0), 1));
        ASSERT_TRUE (horizontalMouse.waitForUps (horizontalMouse.downs));
        EXPECT_EQ (horizontal.selectedIndex, c.expectedIndex) << "horizontal";
    }
}

TEST (FadeLists, WithoutASelectionNothingIsDrawnAndDragsAreIgnored)
{
    FadeListVerticalComponent vertical;
    fill (vertical, -1);
    mivutest::ScreenTestWindow window (vertical, 140, 220, background);
    EXPECT_TRUE (mivutest::areaIs (window.captureSettled(), { 0, 0, 140, 220 }, background, 0));

    mivutest::MouseWatcher mouse (vertical);
    const auto from = window.toScreen ({ 70, 110 });
    ASSERT_TRUE (mivutest::xdo::drag (from, from + juce::Point<int> (0, 60), 3));
    ASSERT_TRUE (mouse.waitForUps (1));
    EXPECT_GT (mouse.drags, 0);
    EXPECT_EQ (vertical.selectedIndex, -1);

    FadeListHorizontalComponent horizontal;
    fill (horizontal, -1);
    mivutest::ScreenTestWindow other (horizontal, 300, 40, background);
    EXPECT_TRUE (mivutest::areaIs (other.captureSettled(), { 0, 0, 300, 40 }, background, 0));
}

TEST (FadeLists, TheSelectionIsWhiteAndItsNeighboursDarkenWithDistance)
{
    EXPECT_EQ (FadeListBase::textColour (0), juce::Colours::white);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR (FadeListBase::textColour (k).getRed(), 255.0 / (1.4 + 0.1 * (k - 1)), 1.0) << k;

    FadeListVerticalComponent vertical;
    fill (vertical, 4);
    mivutest::ScreenTestWindow window (vertical, 140, 220, background);
    const auto image = window.captureSettled();

    // Middle band (H/2 - 10, 20 px): white text; the band just above holds
    // the nearest neighbour at 1/1.4 of white at most.
    EXPECT_GE (brightest (image, { 0, 100, 140, 20 }), 250);
    const int above = brightest (image, { 0, 85, 140, 14 });
    EXPECT_GT (above, 120);
    EXPECT_LE (above, 184);
    EXPECT_LE (brightest (image, { 0, 0, 140, 30 }), above) << "farther neighbours are darker still";
}

TEST (FadeLists, TheEndsHaveNoNeighboursBeyondThem)
{
    struct Case { int selected; juce::Rectangle<int> emptyVertical; juce::Rectangle<int> emptyHorizontal; };
    const Case cases[] = {
        { 0, { 0, 0, 140, 90 }, { 0, 0, 90, 40 } },      // nothing above / left of the first
        { 9, { 0, 130, 140, 90 }, { 270, 0, 90, 40 } },  // nothing below / right of the last
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        FadeListVerticalComponent vertical;
        fill (vertical, c.selected);
        mivutest::ScreenTestWindow window (vertical, 140, 220, background);
        const auto image = window.captureSettled();
        EXPECT_TRUE (mivutest::areaIs (image, c.emptyVertical, background, 0));
        EXPECT_GE (brightest (image, { 0, 100, 140, 20 }), 250);

        FadeListHorizontalComponent horizontal;
        fill (horizontal, c.selected);
        mivutest::ScreenTestWindow sideways (horizontal, 360, 40, background);
        const auto row = sideways.captureSettled();
        EXPECT_TRUE (mivutest::areaIs (row, c.emptyHorizontal, background, 0));
        EXPECT_GE (brightest (row, { 120, 0, 120, 40 }), 250);
    }
}
