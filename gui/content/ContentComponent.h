#pragma once

#include "foundation/UiProperties.h"
#include "gui/browsers/BrowsersContentComponent.h"
#include "gui/content/DropShadowOverlay.h"
#include "gui/content/LoopEditContentComponent.h"
#include "gui/content/QuadViewContentComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The area under the header: shows the view the UI tree's "contentView"
// names (home, browser or loop editor), animates the change from one to the
// next, and draws the header's shadow over its top edge. It writes nothing.
class ContentComponent : public juce::Component
{
public:
    static constexpr int animationMs = 500;

    ContentComponent();
    ~ContentComponent() override;

    void init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot);

    void updateContentView (const juce::String& view);

    void resized() override;

    // The browser's share of the width beside the home strip.
    static int browserStripWidth (int width) { return juce::jmin (width, (int) (0.2 * width)); }

    const juce::String& getCurrentView() const noexcept { return currentView; }

    QuadViewContentComponent& getHomeView() noexcept { return homeView; }
    BrowsersContentComponent& getBrowsers() noexcept { return browsers; }
    LoopEditContentComponent& getLoopEditor() noexcept { return loopEditor; }
    DropShadowOverlay& getShadowOverlay() noexcept { return shadowOverlay; }

private:
    UiProperties uiProperties;
    juce::String currentView;
    QuadViewContentComponent homeView;
    BrowsersContentComponent browsers;
    LoopEditContentComponent loopEditor;
    DropShadowOverlay shadowOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentComponent)
};
