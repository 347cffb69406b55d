#include "gui/widgets/FadeListHorizontalComponent.h"

#include <cmath>

FadeListHorizontalComponent::FadeListHorizontalComponent() : FadeListBase (false) {}

void FadeListHorizontalComponent::paint (juce::Graphics& g)
{
    if (! hasSelection())
        return;

    const int w = getWidth();
    const int h = getHeight();

    auto widthOf = [] (const juce::String& text, const juce::Font& font)
    {
        return (int) std::ceil (font.getStringWidthFloat (text));
    };

    auto draw = [&] (int index, const juce::Font& font, juce::Rectangle<int> box, float minimumScale)
    {
        g.setColour (textColour (std::abs (index - selectedIndex)));
        g.setFont (font);
        g.drawFittedText (items[(size_t) index], box, juce::Justification::centred, 1, minimumScale);
    };

    const auto selectedFont = juce::Font().withPointHeight ((float) h);
    const int w0 = widthOf (items[(size_t) selectedIndex], selectedFont);
    const int selectedLeft = w / 2 - w0 / 2;
    draw (selectedIndex, selectedFont, { selectedLeft, 0, w0, h }, 0.01f);

    float s = 0.64f * (float) h;
    int right = selectedLeft;
    for (int i = selectedIndex - 1; i >= 0 && right > (i == selectedIndex - 1 ? 0 : 5); --i)
    {
        const auto font = juce::Font().withPointHeight (s);
        const int textWidth = widthOf (items[(size_t) i], font);
        const juce::Rectangle<int> box (right - 5 - textWidth, (int) (((float) h - s) / 2.0f), textWidth, (int) s);
        draw (i, font, box, 0.0f);
        right = box.getX();
        s *= 0.8f;
    }

    s = 0.64f * (float) h;
    int left = selectedLeft + w0 + 5;
    for (int i = selectedIndex + 1; i < (int) items.size() && left < w; ++i)
    {
        const auto font = juce::Font().withPointHeight (s);
        const int textWidth = widthOf (items[(size_t) i], font);
        draw (i, font, { left, (int) (((float) h - s) / 2.0f), textWidth, (int) s }, 0.0f);
        left += textWidth + 5;
        s *= 0.8f;
    }
}
