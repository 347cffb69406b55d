#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/gui/VideoPlayerFixture.h"
#include "tests/gui/XdoInput.h"

using namespace mivutest;

namespace
{
    using VideoOverlayTest = VideoPlayerFixture;

    // What a tile paints behind its player.
    struct Backdrop : juce::Component
    {
        static constexpr juce::uint32 top = 0xff3a4660, bottom = 0xff0c1018;

        void paint (juce::Graphics& g) override
        {
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (top), 0.0f, juce::Colour (bottom), (float) getHeight()));
            g.fillAll();
        }

        juce::Colour at (int y) const
        {
            return juce::Colour (top).interpolatedWith (juce::Colour (bottom), (float) y / (float) getHeight());
        }
    };

    // Somewhere on the screen away from every test window.
    const juce::Point<int> farAway { 1270, 790 };
}

TEST_F (VideoOverlayTest, LayoutFollowsTheHeight)
{
    auto player = makePlayer();
    auto& overlay = player->getOverlay();

    const struct
    {
        int width, height;
        juce::Rectangle<int> bar, slider, button, animation;
    } cases[] = {
        { 275, 154, { 0, 131, 275, 23 }, { 14, 136, 247, 11 }, { 122, 62, 30, 30 }, { 107, 47, 61, 61 } },
        { 200, 100, { 0, 85, 200, 15 }, { 10, 88, 180, 7 }, { 90, 40, 20, 20 }, { 80, 30, 40, 40 } },
        { 1500, 1000, { 0, 870, 1500, 130 }, { 75, 891, 1350, 65 }, { 675, 425, 150, 150 }, { 650, 400, 200, 200 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        overlay.setBounds (0, 0, c.width, c.height);
        EXPECT_EQ (overlay.getControlVisibility(), 1.0f);
        EXPECT_EQ (overlay.getControlArea(), c.bar);
        EXPECT_EQ (overlay.getPositionSlider().getBounds(), c.slider);
        EXPECT_EQ (overlay.getPlayButton().getBounds(), c.button);
        EXPECT_EQ (overlay.getWaitingAnimation().getBounds(), c.animation);
    }

    EXPECT_EQ (overlay.getPlayButton().getName(), "PlayButton");
    EXPECT_EQ (overlay.getPositionSlider().getName(), "TransportSlider");
}

TEST_F (VideoOverlayTest, ClicksBringTheBarBackBeforeTheyPauseAndTheBarHidesAfterTheMouseRests)
{
    Backdrop backdrop;
    auto player = makePlayer();
    backdrop.addAndMakeVisible (*player);
    player->setBounds (20, 20, 320, 180);
    ScreenTestWindow window (backdrop, 360, 220);
    ASSERT_TRUE (window.waitUntilShown());

    auto& overlay = player->getOverlay();
    juce::Desktop::setMousePosition (farAway);
    ASSERT_TRUE (pumpUntilWithX ([&] { return player->hasPreviewImage(); }, 10000));
    player->setPlaying (true);
    ASSERT_TRUE (pumpUntilWithX ([&] { return player->isPlaying(); }, 15000));

    // The last move over the video starts the count: the bar stays about
    // 1.5 s, then leaves in 7 ticks of 33 ms.
    SyntheticMouse mouse (overlay);
    mouse.move ({ 100.0f, 40.0f });
    const double moved = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpUntilWithX ([&] { return overlay.getControlVisibility() < 1.0f; }, 8000));
    const double fading = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpUntilWithX ([&] { return overlay.getControlVisibility() == 0.0f; }, 8000));
    const double gone = juce::Time::getMillisecondCounterHiRes();
    EXPECT_GE (fading - moved, 1400.0);
    EXPECT_GE (gone - fading, 150.0);
    EXPECT_EQ (overlay.getControlArea().getY(), overlay.getHeight());

    // A click on the video while the bar is away brings it back and plays on.
    mouse.down ({ 160.0f, 60.0f });
    mouse.up ({ 160.0f, 60.0f }, 50.0);
    ASSERT_TRUE (pumpUntilWithX ([&] { return overlay.getControlVisibility() == 1.0f; }, 3000));
    EXPECT_TRUE (player->isPlaying());

    // With the bar shown the next click pauses.
    mouse.down ({ 160.0f, 60.0f });
    mouse.up ({ 160.0f, 60.0f }, 50.0);
    EXPECT_FALSE (player->isPlaying());
    EXPECT_TRUE (overlay.getPlayButton().isVisible());

    // Paused, a click anywhere (the bar too) plays again.
    const auto onBar = overlay.getControlArea().getCentre().toFloat();
    mouse.down (onBar);
    mouse.up (onBar, 50.0);
    EXPECT_TRUE (player->isPlaying());

    // The mouse resting on the bar keeps it in view.
    juce::Desktop::setMousePosition (overlay.localPointToGlobal (overlay.getControlArea().getCentre()));
    pumpFor (2200);
    EXPECT_EQ (overlay.getControlVisibility(), 1.0f);
    juce::Desktop::setMousePosition (farAway);
}

TEST_F (VideoOverlayTest, ASliderDragIsNotOverwrittenByThePlayingPosition)
{
    if (! xdo::available())
        GTEST_SKIP() << "xdotool is missing";

    auto player = makePlayer();
    ScreenTestWindow window (*player, 320, 180);
    ASSERT_TRUE (window.waitUntilShown());
    juce::Desktop::setMousePosition (farAway);
    ASSERT_TRUE (pumpUntilWithX ([&] { return player->hasPreviewImage(); }, 10000));
    player->setPlaying (true);
    ASSERT_TRUE (pumpUntilWithX ([&] { return player->isPlaying(); }, 15000));

    auto& overlay = player->getOverlay();
    auto& slider = overlay.getPositionSlider();
    const auto sliderArea = slider.getBounds();
    const auto from = window.toScreen (overlay.getLocalPoint (&slider, juce::Point<int> (4, sliderArea.getHeight() / 2)) + overlay.getPosition());
    const auto to = window.toScreen (overlay.getLocalPoint (&slider, juce::Point<int> (sliderArea.getWidth() * 3 / 5, sliderArea.getHeight() / 2)) + overlay.getPosition());

    ASSERT_TRUE (xdo::moveTo (from));
    ASSERT_TRUE (xdo::run ({ "mousedown", "1" }));
    ASSERT_TRUE (xdo::moveTo (to));
    ASSERT_TRUE (pumpUntilWithX ([&] { return slider.isMouseButtonDown() && slider.getValue() > 1.2; }, 5000));
    const double held = slider.getValue();
    const double heldAt = juce::Time::getMillisecondCounterHiRes();

    // The timer's position updates leave a held slider alone.
    pumpFor (400);
    EXPECT_EQ (slider.getValue(), held);

    ASSERT_TRUE (xdo::run ({ "mouseup", "1" }));
    ASSERT_TRUE (pumpUntilWithX ([&] { return ! slider.isMouseButtonDown(); }, 5000));
    // The video plays on from where the slider was taken.
    const double position = (double) player->getTransport().getNextReadPosition() / player->getTransportSampleRate();
    EXPECT_GE (position, held - 0.05);
    EXPECT_LE (position, held + (juce::Time::getMillisecondCounterHiRes() - heldAt) / 1000.0 + 0.3);
    juce::Desktop::setMousePosition (farAway);
}

TEST_F (VideoOverlayTest, APlayingPlayerShowsTheVideoWithCornersInTheBackground)
{
    Backdrop backdrop;
    VideoRoundCornerInfo corners { &backdrop, juce::Colour (Backdrop::top), juce::Colour (Backdrop::bottom) };
    auto player = makePlayer ("/poster.png", "/red.mp4", corners);
    backdrop.addAndMakeVisible (*player);
    player->setBounds (20, 20, 320, 180);
    ScreenTestWindow window (backdrop, 360, 220);
    ASSERT_TRUE (window.waitUntilShown());
    juce::Desktop::setMousePosition (farAway);

    ASSERT_TRUE (pumpUntilWithX ([&] { return player->hasPreviewImage(); }, 10000));
    player->setPlaying (true);
    ASSERT_TRUE (pumpUntilWithX ([&] { return player->isPlaying(); }, 15000));

    const juce::Colour red (0xffff0000);
    ASSERT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
    {
        return colourDistance (image.getPixelAt (180, 100), red) < 40;
    }, 10000)) << window.keepScreenshot ("not-red").getFullPathName();

    const auto image = window.captureSettled();
    EXPECT_LT (colourDistance (image.getPixelAt (180, 100), red), 40);
    EXPECT_LT (colourDistance (image.getPixelAt (60, 50), red), 40);

    // Each corner of the video lies under the background, with the colour of
    // the gradient at its height.
    for (auto corner : { juce::Point<int> (21, 21), { 338, 21 }, { 21, 198 }, { 338, 198 } })
    {
        SCOPED_TRACE (corner.toString());
        EXPECT_TRUE (pixelIs (image, corner.x, corner.y, backdrop.at (corner.y), 8));
    }

    if (HasFailure())
        window.keepScreenshot ("corners");
}
