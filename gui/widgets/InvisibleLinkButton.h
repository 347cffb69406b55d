#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A link laid over a run of drawn text: it draws nothing (its text colour is
// transparent) and opens its address through the browser seam when clicked.
class InvisibleLinkButton : public juce::HyperlinkButton
{
public:
    explicit InvisibleLinkButton (const juce::URL& url);
    void clicked() override;
};
