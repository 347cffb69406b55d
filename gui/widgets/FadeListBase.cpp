#include "gui/widgets/FadeListBase.h"

FadeListBase::FadeListBase (bool isVertical) : vertical (isVertical) {}

int FadeListBase::coordinateOf (const juce::MouseEvent& e) const
{
    const auto p = e.position.roundToInt();
    return vertical ? p.y : p.x;
}

bool FadeListBase::hasSelection() const
{
    return selectedIndex >= 0 && selectedIndex < (int) items.size();
}

void FadeListBase::mouseDown (const juce::MouseEvent& e)
{
    lastCoordinate = coordinateOf (e);
}

void FadeListBase::mouseDrag (const juce::MouseEvent& e)
{
    if (! hasSelection())
        return;

    const int now = coordinateOf (e);
    const int d = now - lastCoordinate;

    // Smaller movements add up until they pass 10 pixels.
    if (std::abs (d) > 10)
    {
        selectedIndex = juce::jlimit (0, (int) items.size() - 1, selectedIndex + d / -10);
        repaint();
        lastCoordinate = now;
    }
}

juce::Colour FadeListBase::textColour (int distance)
{
    return distance == 0 ? juce::Colours::white : juce::Colours::white.darker (0.3f + 0.1f * (float) distance);
}
