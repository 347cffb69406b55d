#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace WelcomeScreen
{
    // Stand-in for the welcome overlay until its pages are built. The main
    // component builds one and never shows it. The real overlay replaces
    // this file.
    class WelcomeComponent : public juce::Component
    {
    public:
        WelcomeComponent();
        ~WelcomeComponent() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeComponent)
    };
}
