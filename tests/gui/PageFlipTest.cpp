#include "gui/widgets/DragScrollableText.h"
#include "gui/widgets/PageScrollOverlay.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int pageWidth = 300;

    // Three pages under an overlay in a real window; the pages' owner only
    // records what the overlay tells it.
    struct PageFlips : public testing::Test
    {
        void SetUp() override
        {
            overlay.setSize (pageWidth, 200);
            overlay.setNumPages (3);
            overlay.onPageChanged = [this] (int page) { reported.push_back (page); };
            window = std::make_unique<mivutest::ScreenTestWindow> (overlay, pageWidth, 200, juce::Colours::darkgrey);
            ASSERT_TRUE (window->waitUntilShown());
        }

        double position() const { return overlay.pagePosition.getPosition(); }

        // Settled: the animation has stopped on a whole page, and whatever it
        // reports has arrived.
        bool settlesOn (int page)
        {
            const bool arrived = mivutest::pumpUntilWithX ([&]
            {
                const auto& behaviour = overlay.pagePosition.behaviour;
                return behaviour.snapSpeed == 0.0 && ! behaviour.moved && position() == page * pageWidth
                    && behaviour.getPage() == page;
            }, 8000);
            mivutest::pumpFor (150);
            return arrived && position() == page * pageWidth;
        }

        juce::Point<int> dotCentre (int page)
        {
            auto& dot = *overlay.pageSelector.pageButtons[(size_t) page];
            return overlay.getLocalArea (&dot, dot.getLocalBounds()).getCentre();
        }

        // Press, drag left by `distance` and hold still before the release,
        // so that the release is slow and only the distance decides. The
        // distance counts from the fifth drag event on, so the first five
        // move a pixel each.
        bool slowDragLeft (int distance)
        {
            const auto from = window->toScreen ({ 250, 100 });
            juce::StringArray args { "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" };
            for (int i = 1; i <= 5; ++i)
                args.addArray ({ "mousemove", juce::String (from.x - i), juce::String (from.y) });
            for (int i = 1; i <= 5; ++i)
                args.addArray ({ "mousemove", juce::String (from.x - 5 - (distance - 6) * i / 5), juce::String (from.y) });
            if (! mivutest::xdo::run (args))
                return false;

            mivutest::pumpForWithX (250);
            return mivutest::xdo::run ({ "mousemove", juce::String (from.x - distance), juce::String (from.y), "mouseup", "1" });
        }

        PageScrollOverlay overlay;
        std::vector<int> reported;
        std::unique_ptr<mivutest::ScreenTestWindow> window;
    };
}

TEST_F (PageFlips, NextAndPreviousFlipOnePageAndReportIt)
{
    overlay.animateToNextPage();
    EXPECT_TRUE (settlesOn (1));
    EXPECT_EQ (reported, std::vector<int> ({ 1 }));
    EXPECT_TRUE (overlay.pageSelector.pageButtons[1]->getToggleState());
    EXPECT_FALSE (overlay.pageSelector.pageButtons[0]->getToggleState());
    EXPECT_EQ (overlay.pageSelector.currentPage, 1);

    overlay.animateToPrevPage();
    EXPECT_TRUE (settlesOn (0));
    EXPECT_EQ (reported, std::vector<int> ({ 1, 0 }));

    // Before the first page there is nothing: it settles back, reporting nothing.
    overlay.animateToPrevPage();
    EXPECT_TRUE (settlesOn (0));
    EXPECT_EQ (reported, std::vector<int> ({ 1, 0 }));
}

TEST_F (PageFlips, OnTheLastPageNextSettlesBack)
{
    overlay.animateToNextPage();
    ASSERT_TRUE (settlesOn (1));
    overlay.animateToNextPage();
    ASSERT_TRUE (settlesOn (2));
    reported.clear();

    overlay.animateToNextPage();
    EXPECT_TRUE (settlesOn (2));
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (overlay.pagePosition.behaviour.getPage(), 2);
}

TEST_F (PageFlips, ADotFarAwayIsReachedOnePageAtATime)
{
    ASSERT_TRUE (mivutest::xdo::available());

    // Every position the pages pass through is at most one page from the last page reported.
    std::vector<double> positions;
    overlay.onPositionChanged = [&] (double p) { positions.push_back (p); };

    ASSERT_TRUE (mivutest::xdo::click (window->toScreen (dotCentre (2))));
    EXPECT_TRUE (settlesOn (2));
    EXPECT_EQ (reported, std::vector<int> ({ 1, 2 }));
    EXPECT_FALSE (overlay.seeking);
    EXPECT_TRUE (overlay.pageSelector.pageButtons[2]->getToggleState());
    ASSERT_FALSE (positions.empty());
    EXPECT_LE (*std::max_element (positions.begin(), positions.end()), 2.0 * pageWidth);

    // The dot of the current page does nothing; the first one flips back twice.
    reported.clear();
    ASSERT_TRUE (mivutest::xdo::click (window->toScreen (dotCentre (2))));
    mivutest::pumpFor (200);
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (position(), 2.0 * pageWidth);
    EXPECT_FALSE (overlay.pagePosition.behaviour.moved);

    ASSERT_TRUE (mivutest::xdo::click (window->toScreen (dotCentre (0))));
    EXPECT_TRUE (settlesOn (0));
    EXPECT_EQ (reported, std::vector<int> ({ 1, 0 }));
}

TEST_F (PageFlips, ARealDragFlipsByTheDistanceItCovered)
{
    ASSERT_TRUE (mivutest::xdo::available());

    // 0.1 page widths is short of the 30 % a slow release needs: back to page 0.
    ASSERT_TRUE (slowDragLeft (pageWidth / 10));
    EXPECT_TRUE (settlesOn (0));
    EXPECT_TRUE (reported.empty());

    ASSERT_TRUE (slowDragLeft (pageWidth * 4 / 10));
    EXPECT_TRUE (settlesOn (1));
    EXPECT_EQ (reported, std::vector<int> ({ 1 }));

    // A drag at xdotool's own pace, long enough to flip whether its release
    // counts as a flick or not, flips one page, never two.
    ASSERT_TRUE (mivutest::xdo::drag (window->toScreen ({ 280, 100 }), window->toScreen ({ 280 - pageWidth * 7 / 10, 100 }), 10));
    EXPECT_TRUE (settlesOn (2));
    EXPECT_EQ (reported, std::vector<int> ({ 1, 2 }));
}

namespace
{
    juce::String linesOfText (int count)
    {
        juce::StringArray lines;
        for (int i = 1; i <= count; ++i)
            lines.add ("Line " + juce::String (i));
        return lines.joinIntoString ("\n");
    }
}

TEST (DragScrollableText, ALongTextScrollsUntilItsLastLineReachesTheBottom)
{
    DragScrollableText text;
    text.editor.setFont (juce::Font (20.0f));
    text.editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    text.editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    text.editor.setText (linesOfText (30), false);
    text.setSize (200, 150);
    text.resized();

    const int content = text.editor.getHeight();
    ASSERT_GT (content, 500);
    EXPECT_EQ (text.editor.getBounds(), juce::Rectangle<int> (0, 0, 200, content));
    EXPECT_EQ (text.scrollOverlay.getBounds(), juce::Rectangle<int> (0, 0, 200, 150));
    EXPECT_EQ (text.scrollOverlay.getScrollRange(), juce::Range<double> (0.0, (double) (content - 150)));

    mivutest::ScreenTestWindow window (text, 200, 150);
    ASSERT_TRUE (window.waitUntilShown());

    // A drag upwards moves the text up by the distance dragged (the first
    // four drag events move nothing, then the whole distance counts).
    mivutest::SyntheticMouse mouse (text.scrollOverlay);
    mouse.gesture ({ 100, 140 }, { 100, 10 }, 20, 400.0);
    EXPECT_EQ (text.editor.getY(), -130);
    mivutest::pumpFor (300);
    EXPECT_LT (text.editor.getY(), -130) << "it glides on upwards";

    // Wheel steps far beyond the end stop with the last line at the bottom edge...
    for (int i = 0; i < 20; ++i)
        mouse.wheel ({ 100, 75 }, -1.0f);
    EXPECT_EQ (text.editor.getY(), -(content - 150));
    EXPECT_EQ (text.editor.getBottom(), 150);
    EXPECT_GT (mivutest::countPixels (window.captureSettled(), { 0, 100, 200, 50 }, juce::Colours::white, 60), 10)
        << "the last line shows at the bottom";

    // ...and far beyond the start with the first line at the top.
    for (int i = 0; i < 20; ++i)
        mouse.wheel ({ 100, 75 }, 1.0f);
    EXPECT_EQ (text.editor.getY(), 0);
}

TEST (DragScrollableText, AShortTextSitsAtTheTopAndDoesNotScroll)
{
    DragScrollableText text;
    text.editor.setFont (juce::Font (20.0f));
    text.editor.setText (linesOfText (2), false);
    text.setSize (200, 150);
    text.resized();

    const int content = text.editor.getHeight();
    EXPECT_GT (content, 20);
    EXPECT_LT (content, 150);
    EXPECT_EQ (text.editor.getY(), 0);

    mivutest::SyntheticMouse mouse (text.scrollOverlay);
    mouse.wheel ({ 100, 75 }, -1.0f);
    mouse.gesture ({ 100, 140 }, { 100, 10 }, 20, 400.0);
    mivutest::pumpFor (300);
    EXPECT_EQ (text.editor.getY(), 0);
    EXPECT_EQ (text.editor.getHeight(), content);

    // The editor takes no clicks: the overlay lies over it.
    text.setVisible (true);
    EXPECT_EQ (text.getComponentAt (100, 20), &text.scrollOverlay);
    EXPECT_TRUE (text.editor.isReadOnly());
    EXPECT_FALSE (text.editor.isCaretVisible());
}
