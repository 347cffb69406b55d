#include "gui/main/OverlayComponent.h"

OverlayComponent::OverlayComponent()
{
    setName ("OverlayComponent");
    setOpaque (false);
}

OverlayComponent::~OverlayComponent() = default;

void OverlayComponent::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void OverlayComponent::paint (juce::Graphics& g)
{
    g.fillAll (veilColour);
}
