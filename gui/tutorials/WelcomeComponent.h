#pragma once

#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"
#include "gui/content/DropShadowOverlay.h"
#include "gui/tutorials/Tutorial.h"
#include "gui/tutorials/WelcomeHeader.h"
#include "gui/tutorials/WelcomeOptionButton.h"
#include "gui/widgets/PageScrollOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace WelcomeScreen
{
    // A full-window welcome overlay: the header with the pairing picture,
    // pages dragged sideways under it and the "THANKS, GOT IT!" button that
    // switches the welcome off. The main component builds one and never
    // shows it; its pages are empty and its wrappers follow no tree until
    // an owner wraps them.
    class WelcomeComponent : public juce::Component, private juce::Timer
    {
    public:
        WelcomeComponent();
        ~WelcomeComponent() override;

        inline static const juce::Colour gradientTop { 0xff434343 };
        inline static const juce::Colour gradientBottom { 0xff2d2d2d };

        static constexpr int maximumHeaderHeight = 53;
        static constexpr float maximumButtonHeight = 50.0f;

        juce::Array<juce::Component*> pages;
        juce::OwnedArray<juce::Component> ownedPages;
        PageScrollOverlay pageScrollOverlay;
        MivuAppProperties appProperties;
        RuntimeProperties runtimeProperties;
        WelcomeOptionButton finishButton { "THANKS, GOT IT!" };
        WelcomeHeader header;
        DropShadowOverlay dropShadow;
        Tutorial* growingTile = nullptr;
        Tutorial* grownTile = nullptr;

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeComponent)
    };
}
