#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A control that sits in a settings row. It may tell the row its preferred
// shape; -1 means none, and the control takes the row's whole control box.
class SettingEntryComponentElement : public juce::Component
{
public:
    virtual float getWidthOverHeight() { return -1.0f; }
};
