#include "platform/NativeFileChooser.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/TestTrees.h"

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

namespace
{
    // Four quadrants of known colours and a one-pixel frame of a fifth.
    struct Quadrants : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            const int w = getWidth(), h = getHeight();
            g.setColour (juce::Colour (0xff102030)); g.fillRect (0, 0, w / 2, h / 2);
            g.setColour (juce::Colour (0xffff0000)); g.fillRect (w / 2, 0, w - w / 2, h / 2);
            g.setColour (juce::Colour (0xff00ff00)); g.fillRect (0, h / 2, w / 2, h - h / 2);
            g.setColour (juce::Colour (0xff1aabe1)); g.fillRect (w / 2, h / 2, w - w / 2, h - h / 2);
            g.setColour (juce::Colours::white); g.drawRect (getLocalBounds(), 1);
        }

        void mouseDown (const juce::MouseEvent& e) override { downs.add (e.getPosition()); }
        void mouseDrag (const juce::MouseEvent& e) override { drags.add (e.getPosition()); }
        void mouseUp (const juce::MouseEvent& e) override { ups.add (e.getPosition()); }

        juce::Array<juce::Point<int>> downs, drags, ups;
    };
}

TEST (ScreenTestKit, AComponentOfKnownColoursReadsBackExactly)
{
    Quadrants quadrants;
    mivutest::ScreenTestWindow window (quadrants, 201, 121);
    const auto image = window.captureSettled();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 201);
    EXPECT_EQ (image.getHeight(), 121);

    struct Probe { int x, y; juce::uint32 argb; };
    const Probe probes[] = {
        { 0, 0, 0xffffffff },     { 200, 120, 0xffffffff }, // frame corners
        { 1, 1, 0xff102030 },     { 99, 59, 0xff102030 },   // quadrant edges meet exactly
        { 100, 1, 0xffff0000 },   { 199, 59, 0xffff0000 },
        { 1, 60, 0xff00ff00 },    { 99, 119, 0xff00ff00 },
        { 100, 60, 0xff1aabe1 },  { 199, 119, 0xff1aabe1 },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (mivutest::pixelIs (image, p.x, p.y, juce::Colour (p.argb), 0)) << "at " << p.x << ", " << p.y;

    EXPECT_EQ (mivutest::boundsOfColour (image, juce::Colour (0xff1aabe1), 0), juce::Rectangle<int> (100, 60, 100, 60));
}

TEST (ScreenTestKit, ATranslucentComponentShowsOverTheWindowBackground)
{
    struct Veil : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x80)); }
    } veil;

    mivutest::ScreenTestWindow window (veil, 50, 50, juce::Colour (0xff2080c0));
    const auto image = window.captureSettled();
    const auto expected = mivutest::composite (juce::Colour (0xff2080c0), juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    EXPECT_TRUE (mivutest::areaIs (image, { 0, 0, 50, 50 }, expected, 2));
}

namespace
{
    // One colour over the whole component, painted in software or, with an
    // OpenGL context attached, on the context's own thread.
    struct Swatch : public juce::Component
    {
        explicit Swatch (bool throughOpenGL)
        {
            setOpaque (true);
            if (throughOpenGL)
            {
                context.setComponentPaintingEnabled (true);
                context.attachTo (*this);
            }
        }

        ~Swatch() override { context.detach(); }

        void show (juce::Colour c)
        {
            colour = c;
            repaint();
        }

        void paint (juce::Graphics& g) override { g.fillAll (colour); }

        juce::Colour colour { juce::Colours::black };
        juce::OpenGLContext context;
    };

    struct CaptureAtOnce : public testing::TestWithParam<bool> {};
}

// A capture taken right after a change shows the change, every time: it
// waits for the frame that painted it, not for the screen to look still.
TEST_P (CaptureAtOnce, ShowsTheColourJustSetInEveryOneOfAHundredTries)
{
    const bool openGL = GetParam();
    Swatch swatch (openGL);
    mivutest::ScreenTestWindow window (swatch, 120, 80);
    ASSERT_TRUE (window.waitUntilShown());
    ASSERT_EQ (swatch.context.isAttached(), openGL);

    const juce::Colour colours[] { juce::Colour (0xffd02030), juce::Colour (0xff20c040), juce::Colour (0xff3050e0) };
    int wrong = 0;

    for (int i = 0; i < 100; ++i)
    {
        const auto colour = colours[i % 3];
        swatch.show (colour);
        const auto image = window.captureSettled();
        ASSERT_TRUE (image.isValid()) << "try " << i;

        const auto shown = mivutest::areaIs (image, { 0, 0, 120, 80 }, colour, 2);
        if (! shown && wrong++ == 0)
            ADD_FAILURE() << "try " << i << ": " << shown.message();
    }

    EXPECT_EQ (wrong, 0) << "captures of an older frame in 100 tries";
}

INSTANTIATE_TEST_SUITE_P (ScreenTestKit, CaptureAtOnce, testing::Values (false, true),
                          [] (const testing::TestParamInfo<bool>& info) { return info.param ? "OpenGL" : "Software"; });

TEST (ScreenTestKit, XdotoolClicksAndDragsArriveAtTheComponentsCoordinates)
{
    ASSERT_TRUE (mivutest::xdo::available()) << "xdotool is missing (scripts/install-deps installs it)";

    Quadrants quadrants;
    mivutest::ScreenTestWindow window (quadrants, 200, 120);
    ASSERT_TRUE (window.waitUntilShown());

    ASSERT_TRUE (mivutest::xdo::click (window.toScreen ({ 30, 40 })));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return quadrants.ups.size() == 1; }));
    EXPECT_EQ (quadrants.downs.getFirst(), juce::Point<int> (30, 40));
    EXPECT_EQ (quadrants.ups.getFirst(), juce::Point<int> (30, 40));

    ASSERT_TRUE (mivutest::xdo::drag (window.toScreen ({ 20, 100 }), window.toScreen ({ 20, 60 }), 4));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return quadrants.ups.size() == 2; }));
    EXPECT_EQ (quadrants.downs[1], juce::Point<int> (20, 100));
    ASSERT_FALSE (quadrants.drags.isEmpty());
    EXPECT_EQ (quadrants.drags.getLast(), juce::Point<int> (20, 60));
    EXPECT_EQ (quadrants.ups[1], juce::Point<int> (20, 60));
}

TEST (ScreenTestKit, HeldKeysReachTheFocusedComponent)
{
    struct Keys : public juce::Component
    {
        Keys() { setWantsKeyboardFocus (true); }
        bool keyPressed (const juce::KeyPress& key) override { pressed.add (key); return true; }
        bool keyStateChanged (bool isDown) override { if (! isDown) ++releases; return true; }
        juce::Array<juce::KeyPress> pressed;
        int releases = 0;
    } keys;

    mivutest::ScreenTestWindow window (keys, 100, 100);
    ASSERT_TRUE (window.waitUntilShown());
    keys.grabKeyboardFocus();
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return keys.hasKeyboardFocus (false); }));

    ASSERT_TRUE (mivutest::xdo::keyDown ("a"));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! keys.pressed.isEmpty(); }));
    EXPECT_EQ (keys.pressed.getFirst().getTextCharacter(), (juce::juce_wchar) 'a');
    ASSERT_TRUE (mivutest::xdo::keyUp ("a"));
    EXPECT_TRUE (mivutest::pumpUntilWithX ([&] { return keys.releases > 0; }));
}

TEST (ScreenTestKit, SyntheticGesturesCarryTheirOwnTimes)
{
    struct Recorder : public juce::Component
    {
        void mouseDrag (const juce::MouseEvent& e) override { times.add (e.eventTime.toMilliseconds()); }
        void mouseUp (const juce::MouseEvent& e) override { upTravel = e.getDistanceFromDragStartY(); wasDragged = e.mouseWasDraggedSinceMouseDown(); }
        juce::Array<juce::int64> times;
        int upTravel = 0;
        bool wasDragged = false;
    } recorder;
    recorder.setSize (100, 300);

    mivutest::SyntheticMouse mouse (recorder);
    mouse.gesture ({ 50, 250 }, { 50, 50 }, 4, 100.0);

    ASSERT_EQ (recorder.times.size(), 4);
    EXPECT_EQ (recorder.times.getLast() - recorder.times.getFirst(), 75);
    EXPECT_EQ (recorder.upTravel, -200);
    EXPECT_TRUE (recorder.wasDragged);
}

TEST (ScreenTestKit, TreesHoldEveryChildTheScreensLookFor)
{
    mivutest::TestTrees trees;
    EXPECT_TRUE (trees.runtimeRoot.hasType ("Runtime"));
    EXPECT_TRUE (trees.persistentRoot.hasType ("MivuApp"));

    for (auto* type : { "UI", "Mivu", "MivuRuntime", "SongEditBufferInterface" })
        EXPECT_TRUE (trees.runtimeRoot.getChildWithName (type).isValid()) << type;

    EXPECT_TRUE (trees.appProperties().isValid());
    EXPECT_EQ ((int) trees.modeSettings ("Lead")["quantize"], 0);
    EXPECT_FALSE (trees.modeSettings ("Mixer").isValid());
}

TEST (ScreenTestKit, ChooserReplacementAnswersInsteadOfTheSystemDialog)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    NativeFileChooser::Request seen;

    {
        NativeFileChooser::ScopedOverride chooser ([&] (const NativeFileChooser::Request& r) { seen = r; return folder; });
        const auto answer = NativeFileChooser::choose ({ NativeFileChooser::Mode::openFolder, "Pick", {}, {} });
        EXPECT_EQ (answer, folder);
        EXPECT_EQ (seen.title, "Pick");
        EXPECT_EQ (seen.mode, NativeFileChooser::Mode::openFolder);
    }

    NativeFileChooser::ScopedOverride cancel ([] (const NativeFileChooser::Request&) { return juce::File(); });
    EXPECT_EQ (NativeFileChooser::choose ({}), juce::File());
}
