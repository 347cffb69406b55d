#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/content/LoopEditContentComponent.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/TestTrees.h"

#include <gtest/gtest.h>

namespace
{
    // A point on a handle's centre line, 30 pixels in from the ring's top
    // before the turn.
    juce::Point<float> onHandle (const LoopTrimComponent& ring, float value)
    {
        const auto c = ring.ringCentre();
        const float angle = value * LoopTrimComponent::angleScale;
        const float reach = c.y - 20.0f;
        return { c.x + reach * std::sin (angle), c.y - reach * std::cos (angle) };
    }

    struct Trim
    {
        Trim()
        {
            ring.setSize (366, 366);
            ring.setStart (0.1f);
            ring.setEnd (0.9f);
        }

        // Presses on a point, steps the pointer down by each dy in turn.
        void drag (juce::Point<float> from, std::initializer_list<float> steps)
        {
            mivutest::SyntheticMouse mouse (ring);
            mouse.down (from);
            auto at = from;
            double t = 0.0;
            for (float dy : steps)
            {
                at.y += dy;
                mouse.drag (at, t += 20.0);
            }
            mouse.up (at, t + 20.0);
        }

        LoopTrimComponent ring;
    };
}

TEST (LoopEditor, LayoutFollowsTheViewsSize)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> selector, ring, pitchList, pitchLabel, speedList, speedLabel, quantLabel, quantList, back;
    };

    const Case cases[] = {
        { 975, 612, { 813, 0, 162, 30 }, { 304, 123, 366, 366 }, { 224, 206, 40, 200 }, { 159, 291, 60, 30 },
          { 710, 206, 40, 200 }, { 755, 291, 60, 30 }, { 447, 489, 80, 30 }, { 387, 519, 200, 25 }, { 462, 582, 50, 30 } },
        { 100, 20, { 84, 0, 16, 20 }, { 44, 4, 12, 12 }, { -36, -90, 40, 200 }, { -101, -5, 60, 30 },
          { 96, -90, 40, 200 }, { 141, -5, 60, 30 }, { 10, 16, 80, 30 }, { -50, 46, 200, 25 }, { 25, 0, 50, 20 } },
        { 40, 400, { 34, 0, 6, 30 }, { 8, 188, 24, 24 }, { -72, 100, 40, 200 }, { -137, 185, 60, 30 },
          { 72, 100, 40, 200 }, { 117, 185, 60, 30 }, { -20, 212, 80, 30 }, { -80, 242, 200, 25 }, { -5, 370, 45, 30 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        LoopEditContentComponent editor;
        editor.setSize (c.w, c.h);
        EXPECT_EQ (editor.modeSelector.getBounds(), c.selector);
        EXPECT_EQ (editor.trimRing.getBounds(), c.ring);
        EXPECT_EQ (editor.pitchList.getBounds(), c.pitchList);
        EXPECT_EQ (editor.pitchLabel.getBounds(), c.pitchLabel);
        EXPECT_EQ (editor.speedList.getBounds(), c.speedList);
        EXPECT_EQ (editor.speedLabel.getBounds(), c.speedLabel);
        EXPECT_EQ (editor.quantizationLabel.getBounds(), c.quantLabel);
        EXPECT_EQ (editor.quantizationList.getBounds(), c.quantList);
        EXPECT_EQ (editor.backButton.getBounds(), c.back);
    }
}

TEST (LoopEditor, ListsLabelsAndChildrenAsBuilt)
{
    LoopEditContentComponent editor;

    using Items = std::vector<juce::String>;
    EXPECT_EQ (editor.pitchList.items, (Items { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" }));
    EXPECT_EQ (editor.speedList.items, (Items { "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16" }));
    EXPECT_EQ (editor.quantizationList.items, (Items { "Off", "1/32", "1/16", "1/8", "1/4", "1/2", "1" }));
    for (FadeListBase* list : { (FadeListBase*) &editor.pitchList, (FadeListBase*) &editor.speedList, (FadeListBase*) &editor.quantizationList })
        EXPECT_EQ (list->selectedIndex, 0);

    struct Label { juce::Label* label; const char* text; juce::Justification justification; };
    for (const auto& l : { Label { &editor.pitchLabel, "Pitch", juce::Justification::centredRight },
                           Label { &editor.speedLabel, "Speed", juce::Justification::centredLeft },
                           Label { &editor.quantizationLabel, "Quantization", juce::Justification::centredLeft } })
    {
        EXPECT_EQ (l.label->getText(), l.text);
        EXPECT_EQ (l.label->findColour (juce::Label::textColourId), juce::Colour (0xffd3d3d3));
        EXPECT_EQ (l.label->getJustificationType().getFlags(), l.justification.getFlags()) << l.text;
    }

    const juce::Component* order[] = { &editor.modeSelector, &editor.pitchLabel, &editor.pitchList, &editor.trimRing,
                                       &editor.speedLabel, &editor.speedList, &editor.quantizationLabel,
                                       &editor.quantizationList, &editor.backButton };
    ASSERT_EQ (editor.getNumChildComponents(), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (editor.getChildComponent (i), order[i]) << i;
        EXPECT_TRUE (order[i]->isVisible());
    }

    // The trim ring starts full until init sets its range.
    EXPECT_EQ (editor.trimRing.getStart(), 0.0f);
    EXPECT_EQ (editor.trimRing.getEnd(), 1.0f);
    mivutest::TestTrees trees;
    editor.init (trees.persistentRoot, trees.runtimeRoot);
    EXPECT_FLOAT_EQ (editor.trimRing.getStart(), 0.1f);
    EXPECT_FLOAT_EQ (editor.trimRing.getEnd(), 0.9f);
}

TEST (LoopEditor, BackAlwaysWritesHomeAndTheSelectorStepsTheMode)
{
    ASSERT_TRUE (mivutest::xdo::available());
    mivutest::TestTrees trees;
    trees.device().setProperty (MivuProperties::ActiveModePropertyId, MivuMode::bass, nullptr);

    LoopEditContentComponent editor;
    editor.init (trees.persistentRoot, trees.runtimeRoot);
    mivutest::ScreenTestWindow window (editor, 975, 612, juce::Colours::red);
    ASSERT_TRUE (window.waitUntilShown());
    mivutest::MouseWatcher mouse (editor);

    for (const char* before : { "loopEditor", "browser", "settings" })
    {
        SCOPED_TRACE (before);
        trees.ui().setProperty (UiProperties::ContentViewPropertyId, before, nullptr);
        const int ups = mouse.ups;
        ASSERT_TRUE (mivutest::xdo::click (window.toScreen (editor.backButton.getBounds().getCentre())));
        ASSERT_TRUE (mouse.waitForUps (ups + 1));
        EXPECT_EQ (trees.ui()[UiProperties::ContentViewPropertyId].toString(), "home");
    }

    EXPECT_EQ (editor.modeSelector.modeLabel.getText(), "Bass");
    const int ups = mouse.ups;
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (editor.modeSelector.getBounds().getTopRight().translated (-10, 15))));
    ASSERT_TRUE (mouse.waitForUps (ups + 1));
    EXPECT_EQ ((int) trees.device()[MivuProperties::ActiveModePropertyId], (int) MivuMode::chords);

    // Black all over, the grey ring and labels on it.
    const auto image = window.captureSettled();
    EXPECT_TRUE (mivutest::pixelIs (image, 20, 300, juce::Colours::black));
    EXPECT_TRUE (mivutest::pixelIs (image, 970, 600, juce::Colours::black));
    const auto ringArea = editor.trimRing.getBounds();
    EXPECT_GT (mivutest::countPixels (image, ringArea, juce::Colour (0xffd3d3d3), 2), 1000);
    EXPECT_GT (mivutest::countPixels (image, editor.speedLabel.getBounds(), juce::Colour (0xffd3d3d3), 40), 10);
    window.keepScreenshot ("loop-editor");
}

TEST (LoopTrim, AStepPastALimitIsRefusedWholeAndLost)
{
    Trim trim;

    // 200 pixels down asks for 0.1 + 1.256: refused, not clipped to 0.875.
    trim.drag (onHandle (trim.ring, 0.1f), { 200.0f });
    EXPECT_FLOAT_EQ (trim.ring.getStart(), 0.1f);

    // Measured from where the pointer is now, not from the press.
    trim.drag (onHandle (trim.ring, 0.1f), { 200.0f, 10.0f });
    EXPECT_NEAR (trim.ring.getStart(), 0.1f + 10.0f * 6.28f / 1000.0f, 1e-5);

    // The end handle moves the other way: down shrinks it.
    trim.drag (onHandle (trim.ring, 0.9f), { 10.0f, 5.0f });
    EXPECT_NEAR (trim.ring.getEnd(), 0.9f - 15.0f * 6.28f / 1000.0f, 1e-5);
    // And 0.9 up by 20 pixels would pass 1: refused.
    trim.ring.setEnd (0.9f);
    trim.drag (onHandle (trim.ring, 0.9f), { -20.0f });
    EXPECT_FLOAT_EQ (trim.ring.getEnd(), 0.9f);
    // Below 0 is refused for the start as well.
    trim.ring.setStart (0.01f);
    trim.drag (onHandle (trim.ring, 0.01f), { -2.0f });
    EXPECT_FLOAT_EQ (trim.ring.getStart(), 0.01f);
}

TEST (LoopTrim, TheHandlesStayAGapApart)
{
    struct Case { const char* name; float start, end; int handle; float dy; };
    const Case cases[] = {
        { "start pushed down onto the end", 0.1f, 0.9f, 1, 1.0f },
        { "end pushed down onto the start", 0.1f, 0.9f, 2, 1.0f },
        { "start from close by", 0.5f, 0.53f, 1, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Trim trim;
        trim.ring.setStart (c.start);
        trim.ring.setEnd (c.end);

        mivutest::SyntheticMouse mouse (trim.ring);
        auto at = onHandle (trim.ring, c.handle == 1 ? c.start : c.end);
        mouse.down (at);
        ASSERT_EQ (trim.ring.getDragTarget(), c.handle);

        float smallestGap = 1.0f;
        for (int i = 0; i < 300; ++i)
        {
            at.y += c.dy;
            mouse.drag (at, 10.0 * i);
            smallestGap = juce::jmin (smallestGap, trim.ring.getEnd() - trim.ring.getStart());
        }
        mouse.up (at, 4000.0);

        EXPECT_GE (smallestGap, LoopTrimComponent::minimumGap - 1e-6f);
        EXPECT_LT (smallestGap, LoopTrimComponent::minimumGap + 0.01f) << "it got as close as a step allows";
        EXPECT_EQ (trim.ring.getDragTarget(), 0);
    }
}

TEST (LoopTrim, APressOffBothHandlesDragsNothing)
{
    Trim trim;
    const auto c = trim.ring.ringCentre();
    for (auto press : { c, juce::Point<float> (c.x, 20.0f), onHandle (trim.ring, 0.5f) })
    {
        trim.drag (press, { 30.0f, 30.0f });
        EXPECT_FLOAT_EQ (trim.ring.getStart(), 0.1f);
        EXPECT_FLOAT_EQ (trim.ring.getEnd(), 0.9f);
    }
}

TEST (LoopTrim, RealDragMovesTheStartAndLightsTheRingWhileHeld)
{
    ASSERT_TRUE (mivutest::xdo::available());
    Trim trim;
    mivutest::ScreenTestWindow window (trim.ring, 366, 366);
    ASSERT_TRUE (window.waitUntilShown());
    mivutest::MouseWatcher mouse (trim.ring);

    // A point of the ring half way round, between the handles before and after.
    const auto c = trim.ring.ringCentre();
    const float reach = trim.ring.ringRadius() * 0.875f;
    const float half = 0.5f * LoopTrimComponent::angleScale;
    const juce::Point<int> ringPoint ((int) (c.x + reach * std::sin (half)), (int) (c.y - reach * std::cos (half)));
    EXPECT_TRUE (mivutest::pixelIs (window.captureSettled(), ringPoint.x, ringPoint.y, juce::Colour (0xffd3d3d3)));

    const auto from = window.toScreen (onHandle (trim.ring, 0.1f).toInt());
    ASSERT_TRUE (mivutest::xdo::run ({ "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" }));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return mouse.downs == 1; }));
    EXPECT_TRUE (window.waitForPixels ([&] (const juce::Image& image) { return mivutest::pixelIs (image, ringPoint.x, ringPoint.y, juce::Colours::white); }));

    ASSERT_TRUE (mivutest::xdo::run ({ "mousemove", juce::String (from.x), juce::String (from.y + 15),
                                       "mousemove", juce::String (from.x), juce::String (from.y + 30), "mouseup", "1" }));
    ASSERT_TRUE (mouse.waitForUps (1));
    EXPECT_NEAR (trim.ring.getStart(), 0.1f + 30.0f * 6.28f / 1000.0f, 1e-5);
    EXPECT_TRUE (window.waitForPixels ([&] (const juce::Image& image) { return mivutest::pixelIs (image, ringPoint.x, ringPoint.y, juce::Colour (0xffd3d3d3)); }));
}
