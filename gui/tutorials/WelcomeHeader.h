#pragma once

#include "foundation/UiProperties.h"
#include "gui/widgets/MivuButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace WelcomeScreen
{
    // The welcome overlay's header band: its background, the logo at the
    // right and the picture of the device left of it, which asks for pairing.
    class WelcomeHeader : public juce::Component
    {
    public:
        WelcomeHeader();

        UiProperties uiProperties;
        std::unique_ptr<juce::Drawable> background, logo;
        MivuGUI::MivuButton pairButton;
        juce::Rectangle<float> logoArea;
        juce::StringArray titles { "LEARN MIVU", "PAIR YOUR MIVU" };
        float titleHeight = 17.0f;

        static constexpr float rightMarginFraction = 0.02929f;
        static constexpr float logoGapFraction = 0.37735f;
        static constexpr float pairButtonOverhang = 0.15f;

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeHeader)
    };
}
