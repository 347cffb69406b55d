#pragma once

#include "device/MivuProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// One line of the settings footer: the serial number, the firmware version
// or the application's version. Only the last lights up under the mouse; a
// click on it asks the application's updater to check now.
class FooterTextComponent : public juce::Component
{
public:
    FooterTextComponent (int lineIndex, bool interactive);
    ~FooterTextComponent() override;

    static const juce::StringArray texts;
    inline static const juce::String appVersion { "0.15.36" };

    void init (juce::ValueTree runtimeRoot);

    juce::String getText() const;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    const bool interactive;
    const int lineIndex;
    std::atomic<bool> hovered { false };

private:
    MivuProperties mivuProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterTextComponent)
};
