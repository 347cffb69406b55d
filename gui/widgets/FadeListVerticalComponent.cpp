#include "gui/widgets/FadeListVerticalComponent.h"

FadeListVerticalComponent::FadeListVerticalComponent() : FadeListBase (true) {}

void FadeListVerticalComponent::paint (juce::Graphics& g)
{
    if (! hasSelection())
        return;

    const int w = getWidth();
    const int middle = getHeight() / 2;
    const float height = (float) getHeight();

    auto draw = [&] (int index, float points, juce::Rectangle<int> box)
    {
        g.setColour (textColour (std::abs (index - selectedIndex)));
        g.setFont (juce::Font().withPointHeight (points));
        g.drawFittedText (items[(size_t) index], box, juce::Justification::centred, 1);
    };

    draw (selectedIndex, 20.0f, { 0, middle - 10, w, 20 });

    float s = 16.2f;
    float top = (float) (middle - 10) - 16.2f;
    for (int i = selectedIndex - 1; i >= 0 && top + s > 0.0f; --i)
    {
        draw (i, s, { 0, (int) top, w, (int) s });
        s *= 0.9f;
        top -= s;
    }

    s = 16.2f;
    top = (float) (middle - 10) + 20.0f;
    for (int i = selectedIndex + 1; i < (int) items.size() && top < height; ++i)
    {
        draw (i, s, { 0, (int) top, w, (int) s });
        top += s;
        s *= 0.9f;
    }
}
