#include "gui/main/MivuDisconnectedComponent.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour below (0xff3080c0);
}

TEST (DisconnectedScreen, DimsAtAQuarterAndWritesRedAtHalfOpacityInTheMiddleBand)
{
    MivuDisconnectedComponent screen;
    mivutest::ScreenTestWindow window (screen, 600, 120, below);
    const auto image = window.captureSettled();
    ASSERT_TRUE (image.isValid());

    // 0x80 black at opacity 0.5: about a quarter.
    const auto dimmed = mivutest::composite (below, juce::Colours::black.withAlpha ((juce::uint8) 0x80), 0.5f);
    EXPECT_NEAR (dimmed.getBlue(), 0xc0 * 0.75, 1.5);
    for (auto p : { juce::Point<int> (2, 2), juce::Point<int> (597, 117), juce::Point<int> (300, 10), juce::Point<int> (40, 60) })
        EXPECT_TRUE (mivutest::pixelIs (image, p.x, p.y, dimmed, 2));

    // The text: full red at half opacity over the dimming, inside the band
    // of the middle sixth of the height and three quarters of the width.
    // Thin anti-aliased strokes: text pixels are those redder than the
    // dimming, and the strongest of them is the half-opacity red.
    const auto textRed = mivutest::composite (dimmed, juce::Colours::red, 0.5f);
    juce::Rectangle<int> text;
    juce::Colour strongest = dimmed;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > dimmed.getRed() + 20)
            {
                text = text.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : text.getUnion ({ x, y, 1, 1 });
                if (c.getRed() > strongest.getRed())
                    strongest = c;
            }
        }

    EXPECT_LE (mivutest::colourDistance (strongest, textRed), 8) << strongest.toDisplayString (true);
    EXPECT_GE (text.getX(), 75);
    EXPECT_LE (text.getRight(), 525);
    EXPECT_GE (text.getY(), 50);
    EXPECT_LE (text.getBottom(), 70);
    EXPECT_NEAR (text.getCentreX(), 300, 3);
    EXPECT_GT (text.getHeight(), 8) << "a 15 point text";

    // Nothing is drawn at full strength.
    EXPECT_EQ (mivutest::countPixels (image, image.getBounds(), juce::Colours::red, 40), 0);
}

TEST (DisconnectedScreen, TheTextStartsAtThreeQuartersOfTheBandAndShrinksInTenthsToFit)
{
    // 120 px high: a 20 px band, so 15 points first, which fits 450 px.
    EXPECT_FLOAT_EQ (MivuDisconnectedComponent::fittedPointHeight (600.0f, 120.0f), 15.0f);

    struct Case { float width; };
    for (const Case c : { Case { 150.0f }, Case { 40.0f } })
    {
        SCOPED_TRACE (c.width);
        const float points = MivuDisconnectedComponent::fittedPointHeight (c.width, 120.0f);
        EXPECT_LT (points, 15.0f);
        EXPECT_LE (juce::Font().withPointHeight (points).getStringWidthFloat (MivuDisconnectedComponent::text), 0.75f * c.width);
        // The step before did not fit.
        EXPECT_GT (juce::Font().withPointHeight (points + 0.1f).getStringWidthFloat (MivuDisconnectedComponent::text), 0.75f * c.width);
    }

    // Too narrow for any size: it stops just above 1 point.
    const float smallest = MivuDisconnectedComponent::fittedPointHeight (4.0f, 120.0f);
    EXPECT_LE (smallest, 1.0f);
    EXPECT_GT (smallest, 0.89f);
}
