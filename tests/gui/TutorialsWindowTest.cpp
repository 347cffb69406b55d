#include "foundation/UiProperties.h"
#include "gui/main/MainComponent.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/TutorialsFixture.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/UniqueTempFolder.h"

#include <cstdlib>
#include <set>

using namespace mivutest;

namespace
{
    const juce::Colour posterBlue { 0xff2050c0 };
    const juce::Colour videoRed { 0xffff0000 };

    // The tutorials overlay in the real main window at 975 x 665, its index
    // of four tutorials served from 127.0.0.1.
    class TutorialsInTheMainWindow : public TutorialsFixture
    {
    public:
        static void SetUpTestSuite()
        {
            // Keeps the analytics' file out of the user's folders.
            static const juce::File data = makeUniqueTempFolder ("mivu-tutorials-window");
            setenv ("XDG_CONFIG_HOME", data.getFullPathName().toRawUTF8(), 1);
        }

        void SetUp() override
        {
            TutorialsFixture::SetUp();
            ASSERT_TRUE (xdo::available());
            serveIndex (makeIndex (4));

            main = std::make_unique<MainComponent> (trees.persistentRoot, trees.runtimeRoot);
            window = std::make_unique<ScreenTestWindow> (*main, 975, 665);
            ASSERT_TRUE (window->waitUntilShown());
            ASSERT_TRUE (pumpUntilWithX ([this] { return ! main->splashScreen.isVisible(); }, 15000));
            ui.wrap (trees.runtimeRoot);
        }

        void TearDown() override
        {
            window.reset();
            main.reset();
            TutorialsFixture::TearDown();
        }

        TutorialComponent& openTutorials()
        {
            ui.setValue (true, UiProperties::TutorialsViewStatePropertyId, true);
            EXPECT_NE (main->tutorials, nullptr);
            return *main->tutorials;
        }

        bool allPostersShown (TutorialComponent& overlay)
        {
            if (! built (overlay) || overlay.getTiles().isEmpty())
                return false;
            for (auto* tile : overlay.getTiles())
                if (! tile->getPlayer()->hasPreviewImage())
                    return false;
            return true;
        }

        // A point of a component in the main component's coordinates.
        juce::Point<int> centreOf (juce::Component& c) { return main->getLocalArea (&c, c.getLocalBounds()).getCentre(); }

        // A point of the poster clear of its play button.
        juce::Point<int> posterPoint (juce::Component& c)
        {
            const auto area = main->getLocalArea (&c, c.getLocalBounds());
            return { area.getX() + area.getWidth() / 4, area.getY() + area.getHeight() / 4 };
        }

        bool click (juce::Point<int> mainPoint) { return xdo::click (window->toScreen (mainPoint)); }

        // Clicks a playing video until it pauses: a click on a video whose
        // control bar has faded out first brings the bar back.
        bool pauseByClicks (Tutorial& tile)
        {
            for (int attempt = 0; attempt < 4; ++attempt)
            {
                xdo::moveTo (window->toScreen (centreOf (tile)));
                if (! click (centreOf (tile)))
                    return false;
                if (pumpUntilOrForWithX ([&] { return ! tile.getPlayer()->isPlaying(); }, 1500))
                    return true;
            }
            return false;
        }

        std::unique_ptr<MainComponent> main;
        std::unique_ptr<ScreenTestWindow> window;
        UiProperties ui;
    };
}

TEST_F (TutorialsInTheMainWindow, APlayingTileGrowsToFillTheOverlayAndShrinksWhenPaused)
{
    auto& overlay = openTutorials();
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, MainComponent::headerHeight, 975, 612));
    ASSERT_TRUE (pumpUntilWithX ([&] { return allPostersShown (overlay); }, 20000));

    auto& first = *overlay.getTiles()[0];
    auto& second = *overlay.getTiles()[1];
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (42, 32, 280, 165));
    EXPECT_TRUE (overlay.getPageScrollOverlay().isVisible());

    // The posters are on the screen, each in its own cell.
    const auto firstCentre = centreOf (first);
    const auto overlayCentre = centreOf (overlay);
    ASSERT_TRUE (window->waitForPixels ([&] (const juce::Image& image)
    {
        return pixelIs (image, posterPoint (first).x, posterPoint (first).y, posterBlue, 6)
            && pixelIs (image, posterPoint (second).x, posterPoint (second).y, posterBlue, 6);
    }, 10000)) << window->keepScreenshot ("no-posters").getFullPathName();
    window->keepScreenshot ("posters");

    // A click through the page overlay plays the first video, and the tile
    // grows in steps of a ninth.
    std::set<int> ninths;
    bool offStep = false;
    ASSERT_TRUE (click (firstCentre));
    ASSERT_TRUE (pumpUntilWithX ([&]
    {
        const float progress = first.fullscreenProgress;
        const float steps = progress * 9.0f;
        offStep = offStep || std::abs (steps - std::round (steps)) > 0.01f;
        ninths.insert ((int) std::round (steps));
        return overlay.getGrownTile() == &first;
    }, 20000));

    EXPECT_TRUE (first.getPlayer()->isPlaying());
    EXPECT_FALSE (offStep);
    EXPECT_GE (ninths.size(), 3u);
    EXPECT_EQ (first.fullscreenProgress, 1.0f);
    EXPECT_EQ (first.getBounds(), overlay.getLocalBounds());
    EXPECT_FALSE (overlay.getPageScrollOverlay().isVisible());
    EXPECT_EQ (server.countRequestsFor ("/red.mp4"), 1);

    // The red video now fills the middle of the overlay, far outside the
    // first cell.
    ASSERT_TRUE (window->waitForPixels ([&] (const juce::Image& image)
    {
        return pixelIs (image, overlayCentre.x, overlayCentre.y, videoRed, 12)
            && pixelIs (image, 900, 600, videoRed, 12);
    }, 10000)) << window->keepScreenshot ("not-grown").getFullPathName();
    window->keepScreenshot ("grown");

    // Paused, it shrinks back into its cell and the pages can be dragged again.
    ASSERT_TRUE (pauseByClicks (first));
    ASSERT_TRUE (pumpUntilWithX ([&] { return overlay.getGrownTile() == nullptr && overlay.getGrowingTile() == nullptr; }, 10000));
    EXPECT_EQ (first.fullscreenProgress, 0.0f);
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (42, 32, 280, 165));
    EXPECT_TRUE (overlay.getPageScrollOverlay().isVisible());

    // Playing the second resets the first: its player is new and its
    // video has to be fetched again.
    juce::Component::SafePointer<VideoPlaybackComponent> firstPlayer (first.getPlayer());
    ASSERT_TRUE (click (centreOf (second)));
    ASSERT_TRUE (pumpUntilWithX ([&] { return overlay.getGrownTile() == &second; }, 20000));
    EXPECT_EQ (firstPlayer.getComponent(), nullptr);
    EXPECT_FALSE (first.getPlayer()->isVideoLoaded());
    EXPECT_EQ (server.countRequestsFor ("/red.mp4"), 2);

    ASSERT_TRUE (pauseByClicks (second));
    ASSERT_TRUE (pumpUntilWithX ([&] { return overlay.getGrownTile() == nullptr; }, 10000));
    ASSERT_TRUE (pumpUntilWithX ([&] { return first.getPlayer()->hasPreviewImage(); }, 10000));
    ASSERT_TRUE (click (centreOf (first)));
    ASSERT_TRUE (pumpUntilWithX ([&] { return first.getPlayer()->isPlaying(); }, 20000));
    EXPECT_EQ (server.countRequestsFor ("/red.mp4"), 3);
    EXPECT_FALSE (second.getPlayer()->isVideoLoaded());
}

TEST_F (TutorialsInTheMainWindow, TheCloseButtonThroughThePageOverlayDeletesTheOverlay)
{
    auto& overlay = openTutorials();
    ASSERT_TRUE (pumpUntilWithX ([&] { return allPostersShown (overlay); }, 20000));

    ASSERT_TRUE (click (centreOf (overlay.getCloseButton())));
    ASSERT_TRUE (pumpUntilWithX ([&] { return main->tutorials == nullptr; }, 10000));
    EXPECT_FALSE (ValueTreeWrapper::readValue<bool> (trees.ui(), UiProperties::TutorialsViewStatePropertyId));
}

TEST_F (TutorialsInTheMainWindow, ClosingWhileTheIndexLoadsStopsItsThread)
{
    auto slow = LocalHttpServer::Response::text (200, makeIndex (2), "application/xml");
    slow.stallAfterBytes = 20;
    slow.stallMs = LocalHttpServer::maxStallMs;
    server.setRoute (indexRoute, slow);

    auto& overlay = openTutorials();
    ASSERT_TRUE (pumpUntilWithX ([&] { return overlay.getWaitingAnimation()->progress.load() > 0.0f; }, 15000));
    window->keepScreenshot ("loading");

    // The waiting animation sits in the middle.
    EXPECT_EQ (overlay.getWaitingAnimation()->getBounds(), juce::Rectangle<int> (412, 231, 150, 150));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (click (centreOf (overlay.getCloseButton())));
    ASSERT_TRUE (pumpUntilWithX ([&] { return main->tutorials == nullptr; }, 10000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 30000.0)
        << "hang guard: the close waited for the index's 60 s stall";
    EXPECT_EQ (server.countRequestsFor (indexRoute), 1);
}
