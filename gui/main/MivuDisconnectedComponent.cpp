#include "gui/main/MivuDisconnectedComponent.h"

namespace
{
    struct Band
    {
        float x, y, width, height;
    };

    Band textBand (float w, float h)
    {
        const float b = h / 6.0f;
        const float left = w * 0.25f * 0.5f;
        return { left, (h - b) * 0.5f, w - 2.0f * left, b };
    }
}

MivuDisconnectedComponent::MivuDisconnectedComponent()
{
    setOpaque (false);
}

float MivuDisconnectedComponent::fittedPointHeight (float width, float height)
{
    const auto band = textBand (width, height);
    float points = 0.75f * band.height;
    auto font = juce::Font().withPointHeight (points);

    while (font.getStringWidthFloat (text) > band.width && points > 1.0f)
    {
        points -= 0.1f;
        font = juce::Font().withPointHeight (points);
    }

    return points;
}

void MivuDisconnectedComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto band = textBand (w, h);

    // Everything is drawn at half opacity on top of its own alpha: the dimming
    // at about a quarter, the text at half.
    constexpr float opacity = 0.5f;

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x80).withMultipliedAlpha (opacity));
    g.setColour (juce::Colours::red.withMultipliedAlpha (opacity));
    g.setFont (juce::Font().withPointHeight (fittedPointHeight (w, h)));
    g.drawFittedText (text, juce::Rectangle<int> ((int) band.x, (int) band.y, (int) band.width, (int) band.height),
                      juce::Justification::centred, 1);
}
