#pragma once

#include "gui/settings/SettingEntryComponentElement.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One settings row: a label on the left and one control on the right, either
// a compact one at the row's end or a wide one taking its right part.
class SettingsEntry : public juce::Component
{
public:
    enum Layout : int
    {
        inlineControl = 0,
        wideControl = 1
    };

    // The control is not owned; it may be null.
    SettingsEntry (SettingEntryComponentElement* element, bool forwardClicks, Layout layout, const juce::String& label);
    ~SettingsEntry() override;

    SettingEntryComponentElement* element = nullptr;
    bool forwardClicks = false;
    Layout layout = inlineControl;
    juce::String label;
    juce::Rectangle<int> elementBounds;
    juce::Rectangle<int> labelBounds;
    bool hovered = false;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsEntry)
};
