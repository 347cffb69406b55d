#include "gui/content/DropShadowOverlay.h"

DropShadowOverlay::DropShadowOverlay() = default;

void DropShadowOverlay::paint (juce::Graphics& g)
{
    const juce::DropShadow shadow (juce::Colours::black, shadowRadius, {});
    shadow.drawForRectangle (g, { 0, -castingBandHeight, getWidth(), castingBandHeight });
}
