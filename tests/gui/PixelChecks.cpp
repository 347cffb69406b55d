#include "tests/gui/PixelChecks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>

namespace mivutest
{
    namespace
    {
        juce::String describe (juce::Colour c)
        {
            return "0x" + c.toDisplayString (true).toLowerCase();
        }
    }

    int colourDistance (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                           std::abs ((int) a.getRed() - (int) b.getRed()),
                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()) });
    }

    testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
    {
        if (! image.isValid())
            return testing::AssertionFailure() << "no picture was read back";

        if (! image.getBounds().contains (x, y))
            return testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the "
                                               << image.getWidth() << " x " << image.getHeight() << " picture";

        const auto actual = image.getPixelAt (x, y);
        if (colourDistance (actual, expected) <= tolerance)
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe (actual)
                                           << ", expected " << describe (expected) << " within " << tolerance;
    }

    testing::AssertionResult areaIs (const juce::Image& image, juce::Rectangle<int> area, juce::Colour expected, int tolerance)
    {
        if (! image.isValid())
            return testing::AssertionFailure() << "no picture was read back";

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (auto result = pixelIs (image, x, y, expected, tolerance); ! result)
                    return result;

        return testing::AssertionSuccess();
    }

    int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                    ++count;

        return count;
    }

    juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, int tolerance)
    {
        int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }

        if (right < 0)
            return {};

        return { left, top, right - left + 1, bottom - top + 1 };
    }

    juce::Colour composite (juce::Colour below, juce::Colour top, float opacity)
    {
        return below.overlaidWith (top.withMultipliedAlpha (opacity));
    }

    juce::Image snapshotOver (juce::Component& component, juce::Colour background)
    {
        juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, true);
        return image;
    }
}
