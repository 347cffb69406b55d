#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The video overlay's play button: its picture, the same in every state.
class PlayButton : public juce::Button
{
public:
    PlayButton();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    std::unique_ptr<juce::Drawable> picture;

    JUCE_DECLARE_NON_COPYABLE (PlayButton)
};
