#include "content/BezierCurvesEntry.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (BezierCurvesEntry, DefaultSetIsEightStraightCurvesOfLittleEndianFloats)
{
    const auto text = BezierCurvesEntry::getDefaultBeziderCurvesString();
    EXPECT_EQ (text.length(), 344);
    EXPECT_EQ (text, BezierCurvesEntry::getDefaultBeziderCurvesString());

    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, text));
    ASSERT_EQ (decoded.getDataSize(), 256u);

    // One curve as the device stores it: start, two control points, end,
    // each point x then y.
    const juce::uint8 point0[] = { 0x00, 0x00, 0x00, 0x00 };
    const juce::uint8 point1[] = { 0x71, 0xF4, 0x28, 0x46 };
    const juce::uint8 point2[] = { 0x71, 0xF4, 0xA8, 0x46 };
    const juce::uint8 point3[] = { 0x00, 0xFE, 0xFF, 0x46 };
    const juce::uint8* curve[] = { point0, point0, point1, point1, point2, point2, point3, point3 };

    auto* bytes = static_cast<const juce::uint8*> (decoded.getData());
    for (int c = 0; c < 8; ++c)
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ (std::memcmp (bytes + c * 32 + v * 4, curve[v], 4), 0) << "curve " << c << " value " << v;

    const float expected[] = { 0.0f, 0.0f, 10813.11f, 10813.11f, 21626.22f, 21626.22f, 32767.0f, 32767.0f };
    for (int v = 0; v < 8; ++v)
    {
        float value;
        std::memcpy (&value, bytes + 7 * 32 + v * 4, 4);
        EXPECT_FLOAT_EQ (value, expected[v]);
    }
}
