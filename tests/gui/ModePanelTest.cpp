#include "device/MivuLoopData.h"
#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/content/MivuDeviceComponent.h"
#include "gui/content/QuadViewContentComponent.h"
#include "tests/gui/MouseWatcher.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/TestTrees.h"
#include "tests/support/TreeChangeRecorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    void setActiveMode (mivutest::TestTrees& trees, int mode)
    {
        trees.device().setProperty (MivuProperties::ActiveModePropertyId, mode, nullptr);
    }

    int activeMode (mivutest::TestTrees& trees)
    {
        return (int) trees.device()[MivuProperties::ActiveModePropertyId];
    }

    juce::ValueTree loopData (mivutest::TestTrees& trees, MivuMode::ModeId mode)
    {
        return getLoopData (mode, trees.device());
    }

    void setLoopCrc (mivutest::TestTrees& trees, MivuMode::ModeId mode, const juce::String& crc)
    {
        loopData (trees, mode).setProperty (MivuLoopData::EventDataCrcPropertyId, crc, nullptr);
    }

    void setConnection (mivutest::TestTrees& trees, int status)
    {
        trees.device().setProperty (MivuProperties::ConnectionStatusPropertyId, status, nullptr);
    }

    // Counts the presses that reach the panel itself, from the clear button too.
    struct CountingPanel : public MivuDeviceComponent
    {
        void mouseDown (const juce::MouseEvent& e) override
        {
            ++downs;
            MivuDeviceComponent::mouseDown (e);
        }

        int downs = 0;
    };

    // Runs the highlight to a level without its timer.
    void stepHighlight (MivuDeviceComponent& panel, bool emphasised, int ticks)
    {
        panel.setEmphasised (emphasised);
        for (int i = 0; i < ticks; ++i)
            panel.highlightStep();
    }

    // A panel of one mode, initialised over fresh trees with an active mode
    // and shown alone in a 300 x 300 window.
    template <typename Panel = MivuDeviceComponent>
    struct ShownPanel
    {
        ShownPanel (MivuMode::ModeId mode, MivuMode::ModeId active)
        {
            setActiveMode (trees, active);
            panel.init (trees.persistentRoot, trees.runtimeRoot, mode);
            window = std::make_unique<mivutest::ScreenTestWindow> (panel, 300, 300);
        }

        mivutest::TestTrees trees;
        Panel panel;
        std::unique_ptr<mivutest::ScreenTestWindow> window;
    };
}

TEST (ModePanel, GeometryFollowsTheSmallerSide)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<float> base;
        juce::Rectangle<float> text;
        juce::Rectangle<int> clear, quantize;
    };

    // s = 0.98 min(W, H), n = 0.68 s; text 0.125 H high, 0.015 H low.
    const Case cases[] = {
        { 200, 200, { 33.36f, 33.36f, 133.28f, 133.28f }, { 33.36f, 90.5f, 133.28f, 25.0f }, { 81, 119, 38, 38 }, { 92, 111, 16, 16 } },
        { 300, 150, { 100.02f, 25.02f, 99.96f, 99.96f }, { 100.02f, 67.875f, 99.96f, 18.75f }, { 136, 89, 28, 28 }, { 144, 83, 12, 12 } },
        { 153, 612, { 25.0204f, 255.0204f, 101.9592f, 101.9592f }, { 25.5204f, 0.0f, 101.9592f, 76.5f }, { 18, 364, 116, 116 }, { 52, 343, 48, 48 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        MivuDeviceComponent panel;
        panel.setSize (c.w, c.h);

        const auto base = panel.getBaseArtBounds();
        EXPECT_NEAR (base.getX(), c.base.getX(), 1e-3);
        EXPECT_NEAR (base.getY(), c.base.getY(), 1e-3);
        EXPECT_NEAR (base.getWidth(), c.base.getWidth(), 1e-3);
        const auto text = panel.getTextBounds();
        EXPECT_NEAR (text.getWidth(), c.text.getWidth(), 1e-3);
        EXPECT_NEAR (text.getCentreX(), c.w / 2.0f, 1e-3);
        EXPECT_NEAR (text.getHeight(), c.text.getHeight(), 1e-3);
        EXPECT_NEAR (text.getCentreY(), c.h / 2.0f + 0.12f * c.text.getHeight(), 1e-3);
        EXPECT_EQ (panel.clearButton.getBounds(), c.clear);
        EXPECT_EQ (panel.quantizeIcon.getBounds(), c.quantize);

        // The hit circle: inside n/2 of the base art's centre only.
        const auto centre = base.getCentre();
        const float r = base.getWidth() / 2.0f;
        EXPECT_TRUE (panel.hitTest ((int) centre.x, (int) centre.y));
        EXPECT_TRUE (panel.hitTest ((int) (centre.x + r * 0.95f), (int) centre.y));
        EXPECT_FALSE (panel.hitTest ((int) (centre.x + r * 1.05f) + 1, (int) centre.y));
        EXPECT_FALSE (panel.hitTest (1, 1));
    }

    // No size, no circle: nothing is hit.
    MivuDeviceComponent empty;
    empty.setSize (0, 0);
    EXPECT_FALSE (empty.hitTest (0, 0));
}

TEST (ModePanel, NamesAndColoursByMode)
{
    struct Case { MivuMode::ModeId mode; const char* name; juce::uint32 colour; };
    const Case cases[] = {
        { MivuMode::drums, "DRUM", 0xff17d182 },
        { MivuMode::bass, "BASS", 0xff1dafe7 },
        { MivuMode::chords, "CHORD", 0xfffc832c },
        { MivuMode::lead, "LEAD", 0xffce48d7 },
    };

    mivutest::TestTrees trees;
    for (const auto& c : cases)
    {
        MivuDeviceComponent panel;
        panel.init (trees.persistentRoot, trees.runtimeRoot, c.mode);
        EXPECT_EQ (panel.getNameText(), c.name);
        EXPECT_EQ (panel.getTextColour(), juce::Colour (c.colour)) << c.name;
        EXPECT_EQ (panel.clearButton.getName(), "EditButton");
    }

    // On the screen: the name in the mode's colour across the middle.
    ShownPanel<> chords (MivuMode::chords, MivuMode::chords);
    const auto image = chords.window->captureSettled();
    EXPECT_GT (mivutest::countPixels (image, chords.panel.getTextBounds().toNearestInt(), juce::Colour (0xfffc832c), 20), 30);
}

TEST (ModePanel, TheHighlightRisesInThirtyTicksFallsInFifteenAndStops)
{
    MivuDeviceComponent panel;

    int ticks = 0;
    panel.setEmphasised (true);
    while (panel.getHighlightLevel() < 1.0f && ticks < 100)
    {
        panel.highlightStep();
        ++ticks;
    }
    EXPECT_EQ (ticks, 30);

    ticks = 0;
    panel.setEmphasised (false);
    while (panel.getHighlightLevel() > 0.0f && ticks < 100)
    {
        panel.highlightStep();
        ++ticks;
    }
    // Fifteen steps of 2/30 in float leave a trace above 0 for one more.
    EXPECT_GE (ticks, 15);
    EXPECT_LE (ticks, 16);

    // The clear icon's opacity on the way up and down.
    struct Case { bool emphasised; int ticks; float opacity; bool fadingIn; };
    const Case cases[] = {
        { true, 3, 1.0f / 3.0f, true },    // level 0.1
        { true, 9, 1.0f, false },          // level 0.3: fully there
        { true, 30, 1.0f, false },
        { false, 1, 2.0f / 3.0f, false },  // level 0.933
        { false, 3, 0.0f, false },         // level 0.8: gone
        { false, 15, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.emphasised ? "rising " : "falling ") + juce::String (c.ticks));
        MivuDeviceComponent p;
        if (! c.emphasised)
            stepHighlight (p, true, 30);
        stepHighlight (p, c.emphasised, c.ticks);
        EXPECT_NEAR (p.clearButton.getIconOpacity(), c.opacity, 1e-4);
        EXPECT_EQ (p.clearButton.isFadingIn(), c.fadingIn);
    }

    // Started for real, the timer stops by itself at the top.
    MivuDeviceComponent timed;
    timed.setEmphasised (true);
    timed.startHighlight();
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return ! timed.isHighlightRunning(); }, 10000));
    EXPECT_EQ (timed.getHighlightLevel(), 1.0f);
}

TEST (ModePanel, TheGlowShowsWithTheHighlightLevel)
{
    ShownPanel<> shown (MivuMode::lead, MivuMode::lead);
    auto& panel = shown.panel;
    auto& window = *shown.window;

    // Between the base art's rim and the art's edge sits the glow's ring.
    const auto dark = window.captureSettled();
    stepHighlight (panel, true, 30);
    const auto lit = window.captureSettled();

    const juce::Point<int> ring (150, 150 - (int) (0.44f * 294.0f));
    const auto purple = juce::Colour (0xffce48d7);
    EXPECT_LT (mivutest::colourDistance (lit.getPixelAt (ring.x, ring.y), purple),
               mivutest::colourDistance (dark.getPixelAt (ring.x, ring.y), purple) - 40);
    window.keepScreenshot ("lit-lead-panel");
}

TEST (ModePanel, ClicksOnTheClearButtonGoToItOnlyWhileItsIconIsThere)
{
    ASSERT_TRUE (mivutest::xdo::available());

    struct Case
    {
        const char* name;
        const char* crc;
        bool risingFirst;
        bool emphasised;
        int ticks;
        bool erases;
    };

    const Case cases[] = {
        { "a loop, icon fully there", "1a2b3c4d", false, true, 30, true },
        { "a loop, icon fading in", "1a2b3c4d", false, true, 2, true },
        { "no loop", "ffffffff", false, true, 30, false },
        { "a loop, falling to 0.8", "1a2b3c4d", true, false, 3, false },
        { "a loop, icon not faded in yet", "1a2b3c4d", false, false, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShownPanel<CountingPanel> shown (MivuMode::bass, MivuMode::bass);
        auto& trees = shown.trees;
        auto& panel = shown.panel;
        auto& window = *shown.window;
        ASSERT_TRUE (window.waitUntilShown());
        mivutest::MouseWatcher mouse (panel);

        setLoopCrc (trees, MivuMode::bass, c.crc);
        EXPECT_EQ (panel.clearButton.hasLoop(), juce::String (c.crc) != "ffffffff");
        if (c.risingFirst)
            stepHighlight (panel, true, 30);
        stepHighlight (panel, c.emphasised, c.ticks);
        ASSERT_TRUE (panel.clearButton.isVisible());

        const bool eraseBefore = (bool) trees.device()[MivuProperties::TriggerEraseActiveLoopPropertyId];
        ASSERT_TRUE (mivutest::xdo::click (window.toScreen (panel.clearButton.getBounds().getCentre())));
        ASSERT_TRUE (mouse.waitForUps (1));

        const bool erased = (bool) trees.device()[MivuProperties::TriggerEraseActiveLoopPropertyId] != eraseBefore;
        EXPECT_EQ (erased, c.erases);
        EXPECT_EQ (panel.downs, c.erases ? 0 : 1) << "a press the button refuses selects the panel's mode";
    }
}

TEST (ModePanel, TheClearIconShowsWhileTheLoopHoldsEvents)
{
    ShownPanel<> shown (MivuMode::drums, MivuMode::drums);
    auto& trees = shown.trees;
    auto& panel = shown.panel;
    auto& window = *shown.window;
    stepHighlight (panel, true, 30);

    const auto area = panel.clearButton.getBounds().reduced (4);
    const auto green = juce::Colour (0xff17d182);
    auto iconPixels = [&] { return mivutest::countPixels (window.captureSettled(), area, green, 12); };

    const int without = iconPixels();
    setLoopCrc (trees, MivuMode::drums, "00000001");
    const int with = iconPixels();
    EXPECT_GT (with, without + 50);

    // Another mode's loop is not this panel's business.
    setLoopCrc (trees, MivuMode::drums, "ffffffff");
    setLoopCrc (trees, MivuMode::lead, "00000001");
    EXPECT_FALSE (panel.clearButton.hasLoop());
    EXPECT_EQ (iconPixels(), without);

    // The button shows on the active mode's panel in the home view only.
    trees.ui().setProperty (UiProperties::ContentViewPropertyId, "browser", nullptr);
    EXPECT_FALSE (panel.clearButton.isVisible());
    EXPECT_EQ (panel.getAlpha(), 1.0f);
    trees.ui().setProperty (UiProperties::ContentViewPropertyId, "home", nullptr);
    EXPECT_TRUE (panel.clearButton.isVisible());
    setActiveMode (trees, MivuMode::bass);
    EXPECT_FALSE (panel.clearButton.isVisible());
}

TEST (ModePanel, ConnectionChangesResetTheLoopChecksumsAndAskForNewOnes)
{
    mivutest::TestTrees trees;
    QuadViewContentComponent home;
    home.init (trees.persistentRoot, trees.runtimeRoot);

    for (int mode = 0; mode < 4; ++mode)
        setLoopCrc (trees, (MivuMode::ModeId) mode, "12345678");
    for (int mode = 0; mode < 4; ++mode)
        ASSERT_TRUE (home.getPanel (mode).clearButton.hasLoop());

    mivutest::TreeChangeRecorder recorder (trees.device());
    setConnection (trees, MivuProperties::connected);
    EXPECT_EQ (recorder.only ({ "Mivu.requestLooperCrcs" }).size(), 4u) << "one request per panel";
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ (loopData (trees, (MivuMode::ModeId) mode)[MivuLoopData::EventDataCrcPropertyId].toString(), "ffffffff");

    // The disconnect clears every panel's loop.
    recorder.clear();
    setConnection (trees, MivuProperties::disconnected);
    EXPECT_TRUE (recorder.only ({ "Mivu.requestLooperCrcs" }).empty());
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_FALSE (home.getPanel (mode).clearButton.hasLoop()) << mode;

    // After a reconnect the icons come back only with the reported checksums.
    setConnection (trees, MivuProperties::connected);
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_FALSE (home.getPanel (mode).clearButton.hasLoop()) << mode;
    setLoopCrc (trees, MivuMode::chords, "0badf00d");
    setLoopCrc (trees, MivuMode::lead, "FFFFFFFF");
    EXPECT_TRUE (home.getPanel (MivuMode::chords).clearButton.hasLoop());
    EXPECT_FALSE (home.getPanel (MivuMode::lead).clearButton.hasLoop());
}

TEST (ModePanel, OnlyClicksInsideTheCircleSelectTheMode)
{
    ASSERT_TRUE (mivutest::xdo::available());
    ShownPanel<CountingPanel> shown (MivuMode::lead, MivuMode::drums);
    auto& trees = shown.trees;
    auto& panel = shown.panel;
    auto& window = *shown.window;
    ASSERT_TRUE (window.waitUntilShown());
    mivutest::MouseWatcher hostMouse (window.getHost());

    // Corners of the panel, outside the circle: the window beneath gets them.
    for (auto corner : { juce::Point<int> (8, 8), juce::Point<int> (292, 292), juce::Point<int> (40, 260) })
    {
        const int ups = hostMouse.ups;
        ASSERT_TRUE (mivutest::xdo::click (window.toScreen (corner)));
        ASSERT_TRUE (hostMouse.waitForUps (ups + 1));
        EXPECT_EQ (panel.downs, 0);
        EXPECT_EQ (activeMode (trees), MivuMode::drums);
    }

    // The quantize icon does not take clicks: they select the mode.
    const int ups = hostMouse.ups;
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (panel.quantizeIcon.getBounds().getCentre())));
    ASSERT_TRUE (hostMouse.waitForUps (ups + 1));
    EXPECT_EQ (panel.downs, 1);
    EXPECT_EQ (activeMode (trees), MivuMode::lead);
}
