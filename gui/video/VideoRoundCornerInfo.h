#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// What lies behind a video: tiles, players and their overlays paint this
// background around the video so that it shows rounded corners.
struct VideoRoundCornerInfo
{
    juce::Component* backgroundComponent = nullptr;
    juce::Colour topColour;
    juce::Colour bottomColour;

    // The background as a vertical gradient over backgroundComponent's
    // bounds, in painter's coordinates; none without a background component.
    std::optional<juce::ColourGradient> getBackgroundGradient (const juce::Component& painter) const
    {
        if (backgroundComponent == nullptr)
            return std::nullopt;

        const auto area = painter.getLocalArea (backgroundComponent, backgroundComponent->getLocalBounds()).toFloat();
        return juce::ColourGradient::vertical (topColour, area.getY(), bottomColour, area.getBottom());
    }
};
