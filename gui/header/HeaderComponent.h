#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stand-in for the header bar until the bar itself is built: the band in
// its colour, with the same construction and binding the main component
// relies on. The real header replaces this file.
class HeaderComponent : public juce::Component
{
public:
    HeaderComponent();
    ~HeaderComponent() override;

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};
