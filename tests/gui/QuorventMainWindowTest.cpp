#include "gui/main/OpenGLInfo.h"
#include "app/QuorventMainWindow.h"
#include "foundation/RuntimeProperties.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/support/X11Probe.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>

namespace
{
    const juce::Colour barColour (0xff202020);
    const juce::Colour buttonGrey (0xff6c6c6c);
    const juce::Colour buttonBlue (0xff1aabe1);
    const juce::Colour contentColour (0xff3060a0);

    struct PlainContent : juce::Component
    {
        PlainContent() { setSize (700, 400); setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (contentColour); }
    };

    // The window as the application makes it, over plain content, with its
    // geometry tree and the run-time root bound.
    class MainWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            runtime.init ({}, true);
            runtime.onWindowMoved = [this] { ++moves; };
            runtime.onMaximiseButtonPressed = [this] { ++maximises; };
            runtime.onMinimiseButtonPressed = [this] { ++minimises; };
            runtime.startListening();

            window = std::make_unique<QuorventMainWindow> (
                juce::String(), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                juce::DocumentWindow::allButtons, true);
            window->getRuntimeProperties().wrap (runtime.getValueTree());
            window->setContentOwned (new PlainContent(), true);
            window->setResizable (true, false);
            window->setResizeLimits (667, 375, 1366, 1024);
            window->centreWithSize (window->getWidth(), window->getHeight());
            window->setVisible (true);
            window->setGuiTree (gui);
            ASSERT_TRUE (pumpWithWindow ([this] { return x11probe::isViewable (native()); }));
        }

        void TearDown() override
        {
            if (HasFailure() && last.isValid())
            {
                auto folder = mivutest::ScreenTestWindow::screenshotFolder();
                folder.createDirectory();
                auto* info = testing::UnitTest::GetInstance()->current_test_info();
                auto file = folder.getChildFile (juce::String (info->test_suite_name()) + "." + info->name() + "-window.png");
                file.deleteFile();
                juce::FileOutputStream out (file);
                juce::PNGImageFormat().writeImageToStream (last, out);
            }

            window.reset();
        }

        unsigned long native() const { return (unsigned long) (juce::pointer_sized_uint) window->getWindowHandle(); }

        bool pumpWithWindow (const std::function<bool()>& condition, int timeoutMs = 10000)
        {
            return mivutest::pumpUntil ([&]
            {
                if (window != nullptr && window->getWindowHandle() != nullptr)
                    x11probe::nudge (native());
                return condition();
            }, timeoutMs);
        }

        // The whole window as the X server holds it.
        juce::Image capture()
        {
            last = mivutest::readBackWindow (native(), window->getWidth(), window->getHeight());
            return last;
        }

        // Read back until the condition holds for a picture.
        bool waitForPixels (const std::function<bool (const juce::Image&)>& condition)
        {
            return pumpWithWindow ([&]
            {
                const auto image = capture();
                return image.isValid() && condition (image);
            });
        }

        juce::Rectangle<int> storedBounds() const
        {
            return { (int) gui["boundsX"], (int) gui["boundsY"], (int) gui["boundsWidth"], (int) gui["boundsHeight"] };
        }

        juce::Point<int> screenCentreOf (juce::Button* button) const
        {
            return button->getScreenBounds().getCentre();
        }

        RuntimeProperties runtime;
        juce::ValueTree gui { "GUI" };
        std::unique_ptr<QuorventMainWindow> window;
        juce::Image last;
        int moves = 0;
        int maximises = 0;
        int minimises = 0;
    };
}

TEST_F (MainWindowTest, MovesAndResizesAreStoredInTheGeometryTree)
{
    // Nothing was written while the tree was not yet bound.
    EXPECT_EQ (gui.getNumProperties(), 0);
    const int movesBefore = moves;

    struct Case { const char* what; juce::Rectangle<int> bounds; int newMoves; };
    const Case cases[] = {
        { "moved and resized", { 100, 80, 700, 420 }, 1 },
        { "moved only", { 160, 90, 700, 420 }, 1 },
        { "resized from the left edge", { 110, 90, 750, 420 }, 1 },
        { "resized only", { 110, 90, 760, 430 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int before = moves;
        window->setBounds (c.bounds);
        EXPECT_EQ (storedBounds(), c.bounds);
        EXPECT_EQ (moves - before, c.newMoves);
    }

    EXPECT_GT (moves, movesBefore);

    // A move that comes from the X server takes the same road.
    if (mivutest::xdo::available())
    {
        const int before = moves;
        // The server must hold the window there first: a move of JUCE's own
        // still on its way can land after xdotool's and undo it, so the move
        // is given again until the server has it.
        const auto atTarget = [this]
        {
            int x = -1, y = -1;
            return x11probe::rootPosition (native(), x, y) && x == 200 && y == 150;
        };
        for (int attempt = 0; attempt < 30 && ! atTarget(); ++attempt)
        {
            ASSERT_TRUE (mivutest::xdo::run ({ "windowmove", juce::String ((juce::int64) native()), "200", "150" }));
            mivutest::pumpUntilOrForWithX (atTarget, 1000);
        }
        ASSERT_TRUE (atTarget()) << "the server never held the window where xdotool moved it";
        ASSERT_TRUE (pumpWithWindow ([&] { return (int) gui["boundsX"] == 200 && (int) gui["boundsY"] == 150; }))
            << storedBounds().toString();
        EXPECT_GT (moves, before);
        EXPECT_EQ (window->getScreenPosition(), juce::Point<int> (200, 150));
    }
}

TEST_F (MainWindowTest, TheDesktopKnowsTheWindowByTheApplicationsTitleAndClass)
{
    const std::string title = QuorventMainWindow::DesktopTitle.toStdString();
    const std::vector<std::string> classNames { QuorventMainWindow::DesktopInstanceName.toStdString(),
                                                QuorventMainWindow::DesktopClassName.toStdString() };
    EXPECT_EQ (title, "Mivu Companion");

    ASSERT_TRUE (pumpWithWindow ([&] { return x11probe::textProperty (native(), "_NET_WM_NAME") == title; }));
    EXPECT_EQ (x11probe::textProperty (native(), "WM_NAME"), title);
    EXPECT_EQ (x11probe::textProperty (native(), "WM_ICON_NAME"), title);
    EXPECT_EQ (x11probe::classNames (native()), classNames);

    // As a user's tools find it.
    if (mivutest::xdo::available())
    {
        juce::ChildProcess search;
        ASSERT_TRUE (search.start (juce::StringArray { "xdotool", "search", "--name", "^Mivu Companion$" }));
        const auto found = juce::StringArray::fromLines (search.readAllProcessOutput().trim());
        EXPECT_TRUE (found.contains (juce::String ((juce::uint64) native()))) << found.joinIntoString (" ");
    }

    // A new native window (the title bar switched to the system's and back)
    // is named again.
    window->setUsingNativeTitleBar (true);
    window->setUsingNativeTitleBar (false);
    ASSERT_TRUE (pumpWithWindow ([&] { return x11probe::isViewable (native())
                                              && x11probe::textProperty (native(), "_NET_WM_NAME") == title; }));
    EXPECT_EQ (x11probe::classNames (native()), classNames);

    // The drawn title bar keeps its own text.
    EXPECT_TRUE (window->getName().isEmpty());
}

TEST_F (MainWindowTest, TitleBarShowsTheNameCentredInWhiteAndThreeButtonsAtTheLeft)
{
    // The pointer away from the buttons, wherever an earlier test left it.
    if (mivutest::xdo::available())
        mivutest::xdo::moveTo ({ 1275, 795 });

    const auto bar = window->getTitleBarArea();
    EXPECT_EQ (bar.getHeight(), 26);

    // Close, minimise, maximise: 13 x 26 at 6, 25 and 44 from the bar's left.
    juce::Button* buttons[] = { window->getCloseButton(), window->getMinimiseButton(), window->getMaximiseButton() };
    const char* names[] = { "Close", "Minimize", "Maximize" };
    const int offsets[] = { 6, 25, 44 };

    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE (buttons[i], nullptr);
        EXPECT_EQ (buttons[i]->getName(), names[i]);
        EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (bar.getX() + offsets[i], bar.getY(), 13, 26));
    }

    for (int width : { 700, 1100 })
    {
        SCOPED_TRACE (width);
        // Wholly on the screen: the server reads back only what it shows.
        window->setBounds (40, 40, width, 420);
        const auto titleArea = window->getTitleBarArea();

        // Settled once the bar reaches the new right end and the name is drawn.
        ASSERT_TRUE (waitForPixels ([&] (const juce::Image& image)
        {
            return image.getWidth() == width
                && mivutest::areaIs (image, { titleArea.getRight() - 40, titleArea.getY() + 3, 30, 20 }, barColour, 3)
                && mivutest::countPixels (image, titleArea, juce::Colours::white, 40) > 20;
        }));

        const auto image = last;

        // The bar's own colour between the buttons and the name, and at the right end.
        EXPECT_TRUE (mivutest::areaIs (image, { titleArea.getX() + 70, titleArea.getY() + 3, 40, 20 }, barColour, 3));
        EXPECT_TRUE (mivutest::areaIs (image, { titleArea.getRight() - 40, titleArea.getY() + 3, 30, 20 }, barColour, 3));
        EXPECT_TRUE (mivutest::pixelIs (image, titleArea.getCentreX(), titleArea.getBottom() + 20, contentColour));

        // "Mivu" in white, centred on the bar whatever its width.
        const juce::Rectangle<int> textSearch (titleArea.getX() + 60, titleArea.getY(), titleArea.getWidth() - 60, titleArea.getHeight());
        const auto textImage = image.getClippedImage (textSearch);
        const auto text = mivutest::boundsOfColour (textImage, juce::Colours::white, 40);
        ASSERT_FALSE (text.isEmpty());
        EXPECT_NEAR (textSearch.getX() + text.getCentreX(), titleArea.getCentreX(), 3);
        EXPECT_NEAR (text.getCentreY(), titleArea.getHeight() / 2, 3);
        EXPECT_GT (text.getWidth(), 25);
        EXPECT_LT (text.getWidth(), 80);

        // Each button draws its grey picture inside its own bounds.
        for (auto* button : buttons)
        {
            const auto area = button->getBounds();
            EXPECT_GT (mivutest::countPixels (image, area, buttonGrey, 6), 40) << button->getName();
            EXPECT_EQ (mivutest::countPixels (image, area, buttonBlue, 6), 0) << button->getName();
        }
    }

    // Under the pointer a button turns blue.
    if (mivutest::xdo::available())
    {
        ASSERT_TRUE (mivutest::xdo::moveTo (screenCentreOf (window->getCloseButton())));
        EXPECT_TRUE (waitForPixels ([&] (const juce::Image& image)
        {
            return mivutest::countPixels (image, window->getCloseButton()->getBounds(), buttonBlue, 6) > 40;
        }));
        mivutest::xdo::moveTo (window->getScreenBounds().getCentre());
    }
}

TEST_F (MainWindowTest, TitleButtonsFireTheirTriggersOnceAndCloseLeavesTheWindowWithoutAnApplication)
{
    if (! mivutest::xdo::available())
        GTEST_SKIP() << "xdotool is missing";

    const auto before = window->getBounds();

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (window->getMaximiseButton())));
    ASSERT_TRUE (pumpWithWindow ([&] { return maximises == 1; }));
    ASSERT_TRUE (pumpWithWindow ([&] { return window->isFullScreen(); }));
    ASSERT_TRUE (pumpWithWindow ([&] { return storedBounds() == window->getBounds() && window->getBounds() != before; }));
    mivutest::pumpFor (200);
    EXPECT_EQ (maximises, 1);
    EXPECT_EQ (minimises, 0);

    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (window->getMinimiseButton())));
    ASSERT_TRUE (pumpWithWindow ([&] { return minimises == 1; }));
    EXPECT_EQ (maximises, 1);

    // No running application: closing asks nobody and the window stays.
    ASSERT_EQ (juce::JUCEApplicationBase::getInstance(), nullptr);
    window->setMinimised (false);
    window->setFullScreen (false);
    mivutest::pumpFor (100);
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (window->getCloseButton())));
    mivutest::pumpFor (200);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
}

namespace
{
    // Paints through OpenGL and queues the one-time information at every
    // paint, as the main component does.
    struct GlPaintedComponent : juce::Component
    {
        GlPaintedComponent()
        {
            context.attachTo (*this);
        }

        ~GlPaintedComponent() override { context.detach(); }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkgrey);
            ++paints;

            if (context.isAttached())
                context.executeOnGLThread ([] (juce::OpenGLContext& c) { logGlInfoOnce (c); }, false);
        }

        juce::OpenGLContext context;
        std::atomic<int> paints { 0 };
    };
}

TEST (OpenGLInfo, ManyRepaintsLogTheInformationOnce)
{
    mivutest::LogCapture log;
    GlPaintedComponent component;
    mivutest::ScreenTestWindow window (component, 300, 200);
    ASSERT_TRUE (window.waitUntilShown());

    for (int i = 0; i < 10; ++i)
    {
        const int before = component.paints;
        component.repaint();
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return component.paints > before; }, 10000)) << "paint " << i;
    }

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return log.contains ("=== OpenGL/GPU Information ==="); }, 10000));
    mivutest::pumpFor (200);

    int messages = 0;
    juce::String message;
    for (auto& line : log.lines())
        if (line.contains ("=== OpenGL/GPU Information ==="))
        {
            ++messages;
            message = line;
        }

    EXPECT_EQ (messages, 1);

    juce::StringArray lines;
    lines.addTokens (message.replace ("\r\n", "\n"), "\n", {});
    ASSERT_EQ (lines.size(), 10);  // nine lines, each ended by "\r\n"
    EXPECT_EQ (lines[0], "---------------------------");
    EXPECT_EQ (lines[1], "=== OpenGL/GPU Information ===");
    EXPECT_TRUE (lines[2].startsWith ("Vendor: ")) << message;
    EXPECT_TRUE (lines[3].startsWith ("Renderer: "));
    EXPECT_TRUE (lines[4].startsWith ("OpenGL Version: "));
    EXPECT_TRUE (lines[5].startsWith ("OpenGL Major: "));
    EXPECT_GE (lines[5].fromFirstOccurrenceOf (": ", false, false).getIntValue(), 2);
    EXPECT_TRUE (lines[6].startsWith ("OpenGL Minor: "));
    EXPECT_TRUE (lines[7].startsWith ("OpenGL Shading Language Version: "));
    EXPECT_EQ (lines[8], "---------------------------");
    EXPECT_EQ (lines[9], "");
    EXPECT_TRUE (message.endsWith ("---------------------------\r\n"));
    EXPECT_FALSE (message.replace ("\r\n", "").containsChar ('\n'));
}
