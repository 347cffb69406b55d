#pragma once

#include "gui/songedit/KeyComboBoxLaf.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The key picker: a dark rounded box showing only its text. Its owner fills
// the items and listens to changes. With square right corners it joins the
// scale button placed against it.
class KeyComboBox : public juce::ComboBox
{
public:
    explicit KeyComboBox (bool roundRightCorners);
    ~KeyComboBox() override;

    bool roundRightCorners;
    KeyComboBoxLaf laf;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyComboBox)
};
