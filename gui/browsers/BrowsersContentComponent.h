#pragma once

#include "foundation/UiProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

// SHELL: stands in the content area for the library browsers until they are
// built. It has only what the content area calls (init and updateActiveTab)
// and paints the browser background; the real browsers replace this file.
class BrowsersContentComponent : public juce::Component
{
public:
    BrowsersContentComponent();
    ~BrowsersContentComponent() override;

    void init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot);

    // Writes the current tab into the UI tree's "contentBrowserView".
    void updateActiveTab();

    void paint (juce::Graphics& g) override;

private:
    UiProperties uiProperties;
    juce::String currentTab { UiProperties::ContentBrowserViewSongs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowsersContentComponent)
};
