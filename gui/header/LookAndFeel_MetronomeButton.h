#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The metronome toggle's background: blue when on, the editor colour when
// off, dimmed while disabled, its right corners rounded so it closes the row
// of controls it ends. The button draws its icon itself.
class LookAndFeel_MetronomeButton : public juce::LookAndFeel_V4
{
public:
    static constexpr float cornerSize = 6.0f;
    static constexpr juce::uint8 disabledAlpha = 0x66;

    static juce::Colour backgroundFor (bool on, bool enabled);

    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down) override;
};
