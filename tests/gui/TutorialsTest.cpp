#include "gui/tutorials/Tutorial.h"
#include "gui/tutorials/TutorialComponent.h"
#include "gui/tutorials/TutorialPage.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/TutorialsFixture.h"
#include "tests/support/LogCapture.h"

#include <cstring>
#include <pthread.h>
#include <time.h>

using namespace mivutest;

namespace
{
    using TutorialsTest = TutorialsFixture;

    double threadCpuMs (const juce::Thread& thread)
    {
        clockid_t clock;
        timespec used {};
        if (pthread_getcpuclockid ((pthread_t) thread.getThreadId(), &clock) != 0 || clock_gettime (clock, &used) != 0)
            return -1.0;
        return used.tv_sec * 1000.0 + used.tv_nsec / 1.0e6;
    }

    juce::ValueTree indexOf (int count)
    {
        juce::ValueTree index ("Tutorials");
        for (int i = 0; i < count; ++i)
            index.appendChild (juce::ValueTree ("Tutorial", { { "Name", "Lesson " + juce::String (i) } }), nullptr);
        return index;
    }

    // An overlay that never fetches: tiles come from indexOf.
    struct NoHost
    {
        CloudHost::ScopedOverride host { "" };
    };
}

TEST_F (TutorialsTest, AnIndexWithALengthBecomesOneTilePerChild)
{
    serveIndex ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List version=\"2\">\n"
                "  <First Name=\"Pads\" URLMp4=\"" + server.urlFor ("/red.mp4") + "\" PreviewImgURL=\"" + server.urlFor ("/poster.png")
                + "\" Extra=\"x\"><Grandchild Name=\"ignored\"/></First>\n"
                "  text between\n"
                "  <Second Name=\"L\xc3\xb6ops\"/>\n</List>\n");

    auto overlay = makeOverlay();
    EXPECT_EQ (overlay->getName(), "TutorialComponent");
    EXPECT_EQ (overlay->getThreadName(), "DownloadTutorialIndex");
    ASSERT_NE (overlay->getWaitingAnimation(), nullptr);

    ASSERT_TRUE (pumpUntil ([&] { return built (*overlay); }, 15000));
    EXPECT_FALSE (overlay->isThreadRunning());

    const auto& tiles = overlay->getTiles();
    ASSERT_EQ (tiles.size(), 2);
    EXPECT_EQ (tiles[0]->getName(), "Tut-0");
    EXPECT_EQ (tiles[1]->getName(), "Tut-1");

    const juce::StringArray first { tiles[0]->getString (0), tiles[0]->getString (1), tiles[0]->getString (2) };
    EXPECT_EQ (first, juce::StringArray (juce::String ("Pads"), server.urlFor ("/red.mp4"), server.urlFor ("/poster.png")));
    const juce::StringArray second { tiles[1]->getString (0), tiles[1]->getString (1), tiles[1]->getString (2) };
    EXPECT_EQ (second, juce::StringArray (juce::String (juce::CharPointer_UTF8 ("L\xc3\xb6ops")), juce::String(), juce::String()));

    ASSERT_NE (tiles[0]->getPlayer(), nullptr);
    EXPECT_EQ (tiles[0]->getPlayer()->getOwnerName(), "Tut-0");
    EXPECT_EQ (tiles[0]->getParentComponent(), overlay->getPages()[0]);
    EXPECT_EQ (overlay->getPages().size(), 1);

    const auto requests = server.getRequestsFor (indexRoute);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (TutorialComponent::getIndexUrl(), server.urlFor (indexRoute));

    // The poster arrives and the tile's player is fitted to it.
    ASSERT_TRUE (pumpUntil ([&] { return tiles[0]->getPlayer()->hasPreviewImage(); }, 15000));
}

TEST_F (TutorialsTest, FailedAttemptsAreRetriedAfterTwoSeconds)
{
    struct Case
    {
        const char* what;
        LocalHttpServer::Response failure;
    };

    auto notFound = LocalHttpServer::Response::notFoundPage();
    // An error page that is itself XML must not become the index.
    auto xmlError = LocalHttpServer::Response::text (500, "<error><Tutorial Name=\"x\"/></error>", "application/xml");
    auto notXml = LocalHttpServer::Response::text (200, "this is no index");

    for (const auto& c : { Case { "404 page", notFound }, Case { "XML error page", xmlError }, Case { "not XML", notXml } })
    {
        SCOPED_TRACE (c.what);
        server.clearRequestLog();

        std::atomic<int> served { 0 };
        const auto good = makeIndex (1);
        const auto failure = c.failure;
        server.setRoute (indexRoute, [&served, good, failure] (const LocalHttpServer::Request&)
        {
            return served++ == 0 ? failure : LocalHttpServer::Response::text (200, good, "application/xml");
        });

        auto overlay = makeOverlay();
        ASSERT_TRUE (pumpUntil ([&] { return built (*overlay); }, 20000));
        EXPECT_EQ (overlay->getTiles().size(), 1);

        const auto requests = server.getRequestsFor (indexRoute);
        ASSERT_EQ (requests.size(), 2u);
        const double gap = requests[1].receivedMs - requests[0].receivedMs;
        EXPECT_GE (gap, 1900.0);
        EXPECT_LT (gap, 6000.0);
    }
}

TEST_F (TutorialsTest, AnIndexWithoutALengthNeverBuildsTiles)
{
    auto chunked = LocalHttpServer::Response::text (200, makeIndex (2), "application/xml");
    chunked.framing = LocalHttpServer::BodyFraming::chunked;
    server.setRoute (indexRoute, chunked);

    auto overlay = makeOverlay();
    ASSERT_TRUE (pumpUntil ([&] { return server.countRequestsFor (indexRoute) >= 2; }, 15000));
    pumpFor (300);

    EXPECT_TRUE (overlay->getTiles().isEmpty());
    EXPECT_NE (overlay->getWaitingAnimation(), nullptr);
    EXPECT_TRUE (overlay->isThreadRunning());
}

TEST_F (TutorialsTest, AStalledBodyNeitherSpinsNorHoldsUpClosing)
{
    auto stalled = LocalHttpServer::Response::text (200, makeIndex (3), "application/xml");
    stalled.stallAfterBytes = 40;
    stalled.stallMs = LocalHttpServer::maxStallMs;
    server.setRoute (indexRoute, stalled);

    auto overlay = makeOverlay();
    ASSERT_TRUE (pumpUntil ([&] { return overlay->getWaitingAnimation()->progress.load() > 0.0f; }, 15000));
    EXPECT_LT (overlay->getWaitingAnimation()->progress.load(), 0.5f);

    const double before = threadCpuMs (*overlay);
    ASSERT_GE (before, 0.0);
    pumpFor (3000);
    const double used = threadCpuMs (*overlay) - before;
    std::cout << "index thread CPU over 3 s of stall: " << used << " ms" << std::endl;
    EXPECT_LT (used, 300.0);
    EXPECT_TRUE (overlay->getTiles().isEmpty());

    // Destruction waits up to 2 s before it would have to kill the thread:
    // a stalled read must end well before that.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    overlay.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
}

TEST_F (TutorialsTest, ClosingDuringTheDownloadOrTheRetryWaitEndsTheThread)
{
    auto slow = LocalHttpServer::Response::text (200, makeIndex (2), "application/xml");
    slow.delayBeforeHeadersMs = LocalHttpServer::maxStallMs;

    for (const auto& response : { slow, LocalHttpServer::Response::notFoundPage() })
    {
        server.clearRequestLog();
        server.setRoute (indexRoute, response);

        auto overlay = makeOverlay();
        ASSERT_TRUE (pumpUntil ([&] { return server.countRequestsFor (indexRoute) >= 1; }, 15000));
        pumpFor (200);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        overlay.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);

        // Nothing posted by the thread runs on the gone overlay.
        pumpFor (300);
        EXPECT_EQ (server.countRequestsFor (indexRoute), 1);
    }
}

TEST_F (TutorialsTest, ARootWithoutChildrenLeavesOnlyTheBackground)
{
    serveIndex ("<Tutorials></Tutorials>");
    auto overlay = makeOverlay();
    ASSERT_TRUE (pumpUntil ([&] { return built (*overlay); }, 15000));
    EXPECT_TRUE (overlay->getTiles().isEmpty());
    EXPECT_TRUE (overlay->getPages().isEmpty());
    EXPECT_TRUE (overlay->getCloseButton().isVisible());
    EXPECT_EQ (overlay->getCloseButton().getBounds(), juce::Rectangle<int> (10, 10, 25, 25));
}

TEST_F (TutorialsTest, TheLayoutFollowsTheWindowsShape)
{
    NoHost none;
    auto overlay = makeOverlay();
    overlay->initVideoComponents (indexOf (7));
    ASSERT_TRUE (built (*overlay));

    struct Case { int w, h; bool narrow; int pages; };
    const Case cases[] {
        { 960, 612, true, 1 },    // the main window: 9 a page
        { 1950, 1000, false, 2 }, // exactly 1.95: 6 a page, 6 and 1
        { 1949, 1000, true, 1 },  // just below
        { 1950, 1000, false, 2 }, // and back across
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        overlay->setSize (c.w, c.h);
        EXPECT_EQ (overlay->isNarrowLayout(), c.narrow);
        ASSERT_EQ (overlay->getPages().size(), c.pages);
        EXPECT_EQ (overlay->getPages()[0]->tilesPerPage, c.narrow ? 9 : 6);
        EXPECT_EQ (overlay->getPageScrollOverlay().numPages, c.pages);
        EXPECT_EQ (overlay->getPageScrollOverlay().getBounds(), overlay->getLocalBounds());

        int onPages = 0;
        for (auto* page : overlay->getPages())
            onPages += page->tiles.size();
        EXPECT_EQ (onPages, 7);
        EXPECT_EQ (overlay->getTiles()[6]->getParentComponent(), overlay->getPages().getLast());
    }

    // The drag range reaches 7 widths, past the start of the last page.
    auto& position = overlay->getPageScrollOverlay().pagePosition;
    position.setPosition (1.0e7);
    EXPECT_DOUBLE_EQ (position.getPosition(), 7.0 * 1950);

    // Pages follow the position.
    position.setPosition (1950.0 * 0.5);
    EXPECT_EQ (overlay->getPages()[0]->getX(), -975);
    EXPECT_EQ (overlay->getPages()[1]->getX(), 975);
}

TEST (TutorialPageTest, CellsAreAThirdOfTheWidthLessTheirMargins)
{
    struct Case
    {
        int perPage, w, h;
        std::vector<juce::Rectangle<int>> expected;
    };

    const Case cases[] {
        { 9, 960, 600, { { 42, 32, 275, 161 }, { 341, 32, 275, 161 }, { 640, 32, 275, 161 },
                         { 42, 215, 275, 161 }, { 341, 215, 275, 161 }, { 640, 215, 275, 161 },
                         { 42, 398, 275, 161 }, { 341, 398, 275, 161 }, { 640, 398, 275, 161 },
                         { 0, 0, 0, 0 } } },  // a tenth tile is left where it was
        { 9, 975, 612, { { 42, 32, 280, 165 } } },
        { 6, 960, 600, { { 42, 32, 275, 255 }, { 341, 32, 275, 255 }, { 640, 32, 275, 255 },
                         { 42, 309, 275, 255 } } },
        // Too narrow for any width: the cells shrink to their gaps.
        { 6, 60, 600, { { 42, 32, 0, 255 }, { 46, 32, 0, 255 }, { 50, 32, 0, 255 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.perPage) + " a page, " + juce::String (c.w) + " x " + juce::String (c.h));
        TutorialPage page;
        EXPECT_EQ (page.getName(), "TutorialPage");
        juce::OwnedArray<juce::Component> tiles;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            page.tiles.add (tiles.add (new juce::Component()));
            page.addAndMakeVisible (tiles.getLast());
        }

        page.tilesPerPage = c.perPage;
        page.setSize (c.w, c.h);

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (tiles[(int) i]->getBounds(), c.expected[i]) << "tile " << i;
    }
}

TEST_F (TutorialsTest, ATileFitsItsPlayerToTheVideoOrThePoster)
{
    NoHost none;
    auto png = [] (int w, int h)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return LocalHttpServer::Response::bytes (out.getData(), out.getDataSize(), "image/png");
    };
    server.setRoute ("/wide.png", png (192, 108));
    server.setRoute ("/thin.png", png (2, 50));
    server.setRoute ("/tall.png", png (100, 400));

    auto soundOnly = folder.getChildFile ("sound.mp4");
    ASSERT_TRUE (runFfmpeg ({ "-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=2", "-c:a", "aac", "-f", "mp4" }, soundOnly));
    server.setRoute ("/sound.mp4", LocalHttpServer::Response::file (soundOnly));

    struct Case
    {
        const char* poster;
        const char* video;
        bool play;
        juce::Rectangle<int> expected;
    };

    const Case cases[] {
        { "/wide.png", "/red.mp4", false, { 0, 3, 275, 154 } },  // poster ratio 16:9
        { "/thin.png", "/red.mp4", false, { 0, 0, 275, 161 } },  // too thin to count
        { "/tall.png", "/red.mp4", false, { 117, 0, 40, 161 } },  // 1:4, centred
        { "/tall.png", "/red.mp4", true, { 0, 3, 275, 154 } },   // the video's 16:9 wins
        { "/wide.png", "/sound.mp4", true, { 30, 0, 214, 161 } }, // no picture height: 1.33
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.poster) + " " + c.video);
        Tutorial tile ({ "Name", server.urlFor (c.video), server.urlFor (c.poster) }, trees.runtimeRoot, {});
        int layouts = 0;
        tile.onLayoutNeeded = [&] { ++layouts; tile.resized(); };
        tile.setSize (275, 161);
        tile.reset();
        auto* player = tile.getPlayer();
        ASSERT_NE (player, nullptr);
        EXPECT_EQ (player->getParentComponent(), &tile);
        // Without a poster yet the player fills the tile; a quick server can
        // have handed the poster over before the first layout.
        if (! player->hasPreviewImage())
        {
            EXPECT_EQ (player->getBounds(), tile.getLocalBounds());
        }

        ASSERT_TRUE (pumpUntil ([&] { return layouts > 0; }, 15000));
        if (c.play)
        {
            player->setPlaying (true);
            ASSERT_TRUE (pumpUntil ([&] { return player->isVideoLoaded(); }, 15000));
            tile.resized();
        }
        // A first layout may come before the poster does.
        EXPECT_TRUE (pumpUntil ([&] { return player->getBounds() == c.expected; }, 15000)) << player->getBounds().toString();
    }
}

TEST_F (TutorialsTest, ResetReplacesThePlayerAndPaintsTheBackgroundBehindIt)
{
    NoHost none;
    juce::Component background;
    background.setBounds (0, 0, 100, 300);
    Tutorial tile ({ "Name" }, trees.runtimeRoot, { &background, juce::Colours::red, juce::Colours::blue });
    background.addAndMakeVisible (tile);
    tile.setBounds (0, 100, 50, 100);
    tile.reset();
    juce::Component::SafePointer<VideoPlaybackComponent> first (tile.getPlayer());
    tile.reset();
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_NE (tile.getPlayer(), nullptr);
    EXPECT_EQ (tile.getNumChildComponents(), 1);

    // Only the tile: its gradient is the background's middle third.
    tile.getPlayer()->setVisible (false);
    const auto image = tile.createComponentSnapshot (tile.getLocalBounds());
    juce::ColourGradient whole (juce::Colours::red, 0, 0, juce::Colours::blue, 0, 300, false);
    EXPECT_LE (colourDistance (image.getPixelAt (25, 0), whole.getColourAtPosition (100.5 / 300)), 3);
    EXPECT_LE (colourDistance (image.getPixelAt (25, 99), whole.getColourAtPosition (199.5 / 300)), 3);
}

TEST_F (TutorialsTest, ATileWhoseVideoIsResetLeavesTheFullOverlayToTheNewOne)
{
    serveIndex (makeIndex (2));
    auto overlay = makeOverlay();
    ASSERT_TRUE (pumpUntil ([&] { return built (*overlay); }, 15000));
    auto& first = *overlay->getTiles()[0];
    auto& second = *overlay->getTiles()[1];
    const auto secondCell = second.getBounds();

    first.getPlayer()->setPlaying (true);
    ASSERT_TRUE (pumpUntil ([&] { return overlay->getGrownTile() == &first; }, 20000));
    EXPECT_FALSE (overlay->getPageScrollOverlay().isVisible());

    // The second starts from code while the first fills the overlay.
    second.getPlayer()->setPlaying (true);
    ASSERT_TRUE (pumpUntil ([&] { return second.getPlayer()->isPlaying(); }, 20000));
    EXPECT_EQ (first.fullscreenProgress, 0.0f);
    EXPECT_NE (overlay->getGrownTile(), &first);
    EXPECT_TRUE (pumpUntil ([&] { return first.getBounds() == juce::Rectangle<int> (42, 32, 275, 165); }, 5000))
        << first.getBounds().toString();

    ASSERT_TRUE (pumpUntil ([&] { return overlay->getGrownTile() == &second; }, 10000));
    EXPECT_EQ (second.getBounds(), overlay->getLocalBounds());

    // Paused, it shrinks back to where it was.
    second.getPlayer()->setPlaying (false);
    ASSERT_TRUE (pumpUntil ([&] { return overlay->getGrownTile() == nullptr; }, 10000));
    EXPECT_EQ (second.getBounds(), secondCell);
    EXPECT_TRUE (overlay->getPageScrollOverlay().isVisible());
}

TEST (TutorialIndex, TextTheParserWouldRunPastOrLoopOnIsNoIndex)
{
    // Found by fuzzing the other readers of outside XML: JUCE's parser runs
    // past a stray UTF-8 lead byte and loops on an instruction followed by text.
    struct Case { const char* name; const char* text; bool parses; };
    const Case cases[] = {
        { "plain index", "<Tutorials><Tutorial name=\"a\"/></Tutorials>", true },
        { "stray lead byte", "<Tutorials><Tutorial name=\"\xf0" "a\"/></Tutorials>", false },
        { "instruction followed by text", "<Tutorials><?x?>t<Tutorial name=\"a\"/></Tutorials>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = juce::String::fromUTF8 (c.text, (int) std::strlen (c.text));
        EXPECT_EQ (TutorialComponent::parseIndex (text).isValid(), c.parses);
    }
}

TEST_F (TutorialsTest, AnIndexOverItsLimitIsRefusedWithOneLineAndTriedAgain)
{
    // Padding within the document: it would parse, were it not too long.
    const auto index = makeIndex (1);
    const auto padded = index.replace ("<Tutorials>", "<Tutorials>"
                                       + juce::String::repeatedString (" ", (int) TutorialComponent::maxIndexBytes));
    ASSERT_GT ((juce::int64) padded.getNumBytesAsUTF8(), TutorialComponent::maxIndexBytes);
    serveIndex (padded);

    LogCapture log;
    auto overlay = makeOverlay();
    const auto refusal = "tutorial index not fetched from " + server.urlFor (indexRoute) + ": it is "
                         + juce::String ((juce::int64) padded.getNumBytesAsUTF8()) + " bytes, over the limit of 1048576 bytes";
    EXPECT_TRUE (log.waitFor (refusal, 5000));
    ASSERT_TRUE (pumpUntil ([&] { return server.countRequestsFor (indexRoute) >= 2; }, 10000));
    pumpFor (200);

    EXPECT_TRUE (overlay->getTiles().isEmpty());
    EXPECT_NE (overlay->getWaitingAnimation(), nullptr);
    int lines = 0;
    for (const auto& line : log.lines())
        lines += line.contains ("tutorial index not fetched") ? 1 : 0;
    EXPECT_EQ (lines, 1);

    // Once the host sends an index of a sound size, it is taken.
    serveIndex (index);
    EXPECT_TRUE (pumpUntil ([&] { return built (*overlay); }, 10000));
    EXPECT_EQ (overlay->getTiles().size(), 1);
}

TEST_F (TutorialsTest, ARedirectOfTheIndexToAHostOutsideTheRuleIsRefused)
{
    LocalHttpServer elsewhere ("127.0.0.2");
    elsewhere.setRoute (indexRoute, LocalHttpServer::Response::text (200, makeIndex (3), "application/xml"));
    const auto target = elsewhere.urlFor (indexRoute);
    server.setRoute (indexRoute, LocalHttpServer::Response::redirect (target));

    LogCapture log;
    auto overlay = makeOverlay();
    EXPECT_TRUE (log.waitFor ("tutorial index not fetched from \"" + target + "\" (a redirect target): refused", 5000));
    pumpFor (300);
    EXPECT_TRUE (overlay->getTiles().isEmpty());
    EXPECT_TRUE (elsewhere.getRequests().empty());
}

TEST_F (TutorialsTest, AtMostTwoHundredTutorialsBecomeTiles)
{
    NoHost noHost;
    LogCapture log;
    auto overlay = makeOverlay();
    overlay->initVideoComponents (indexOf (TutorialComponent::maxTutorials + 5));

    EXPECT_EQ (overlay->getTiles().size(), TutorialComponent::maxTutorials);
    EXPECT_EQ (overlay->getTiles().getLast()->getName(), "Tut-199");
    EXPECT_TRUE (log.waitFor ("the tutorial index lists 205 tutorials, over the limit of 200; only the first 200 are shown"));
}
