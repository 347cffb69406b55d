#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stand-in for the settings panel until its rows are built: the card with
// its title, with the same construction and binding the main component
// relies on. The real panel replaces this file.
class GlobalSettingsComponentContainer : public juce::Component
{
public:
    GlobalSettingsComponentContainer();
    ~GlobalSettingsComponentContainer() override;

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    void paint (juce::Graphics& g) override;

    inline static const juce::String title { "SETTINGS" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettingsComponentContainer)
};
