#include "gui/widgets/MivuWaitingAnimation.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
    const juce::Colour wedge (MivuWaitingAnimation::wedgeColour);

    // The angle the wedge's pixels cover around the centre, whichever way
    // the wedge has turned: a full turn less the widest gap between them.
    float coveredAngle (const juce::Image& image, juce::Point<float> centre)
    {
        std::vector<float> angles;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (mivutest::colourDistance (image.getPixelAt (x, y), wedge) <= 2)
                    angles.push_back (std::atan2 ((float) x + 0.5f - centre.x, centre.y - ((float) y + 0.5f)));

        if (angles.empty())
            return 0.0f;

        std::sort (angles.begin(), angles.end());
        float widestGap = angles.front() + juce::MathConstants<float>::twoPi - angles.back();
        for (size_t i = 1; i < angles.size(); ++i)
            widestGap = std::max (widestGap, angles[i] - angles[i - 1]);

        return juce::MathConstants<float>::twoPi - widestGap;
    }
}

TEST (WaitingAnimation, TheWedgeGrowsWithTheProgressFromATenthOfARadianToAFullDisc)
{
    struct Case { float progress; float minAngle; float maxAngle; };
    const Case cases[] = {
        { 0.0f, 0.04f, 0.14f },  // 0.1 rad, less the anti-aliased edges
        { 0.5f, 3.10f, 3.25f },  // 0.5 x 6.1831856 + 0.1
        { 1.0f, 6.20f, 6.30f },  // a full disc
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.progress);
        MivuWaitingAnimation animation;
        animation.progress = c.progress;
        mivutest::ScreenTestWindow window (animation, 200, 200);

        float angle = 0.0f;
        EXPECT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
        {
            angle = coveredAngle (image, { 100.0f, 100.0f });
            return angle >= c.minAngle && angle <= c.maxAngle;
        })) << "covered " << angle << " rad";
    }
}

TEST (WaitingAnimation, AWideAnimationUsesItsHeightAndStaysCentred)
{
    MivuWaitingAnimation animation;
    animation.progress = 1.0f;
    mivutest::ScreenTestWindow window (animation, 300, 200);

    juce::Rectangle<int> disc;
    EXPECT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
    {
        disc = mivutest::boundsOfColour (image, wedge);
        return std::abs (disc.getX() - 50) <= 2 && std::abs (disc.getRight() - 250) <= 2
            && disc.getY() <= 2 && disc.getBottom() >= 198;
    })) << disc.toString();

    // The device picture lies over the middle; the wedge shows around it.
    const auto& image = window.lastCapture();
    EXPECT_FALSE (mivutest::pixelIs (image, 150, 100, wedge, 2));
    EXPECT_TRUE (mivutest::pixelIs (image, 150, 6, wedge, 2));
    EXPECT_TRUE (mivutest::pixelIs (image, 56, 100, wedge, 2));
    EXPECT_TRUE (mivutest::pixelIs (image, 20, 100, juce::Colours::black, 0));
}

TEST (WaitingAnimation, ProgressWrittenByAnotherThreadIsDrawn)
{
    MivuWaitingAnimation animation;
    mivutest::ScreenTestWindow window (animation, 160, 160);
    ASSERT_TRUE (window.waitUntilShown());

    std::thread writer ([&] { animation.progress.store (1.0f); });
    writer.join();

    EXPECT_TRUE (window.waitForPixels ([] (const juce::Image& image)
    {
        return coveredAngle (image, { 80.0f, 80.0f }) > 6.2f;
    }));
}
