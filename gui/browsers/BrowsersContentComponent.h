#pragma once

#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/browsers/BrowserSearchBox.h"
#include "gui/browsers/LoopContentComponent.h"
#include "gui/browsers/PresetContentComponent.h"
#include "gui/browsers/SongContentComponent.h"
#include "gui/widgets/CustomTabbedComponent.h"
#include "gui/widgets/MivuTabbedComponentLandF.h"

#include <utility>
#include <vector>

// The browser view of the content area: the SONGS and PRESETS tabs over
// their pages. The chosen tab goes into "contentBrowserView"; the add
// button reaches the front page while the browser view is shown; the
// PRESETS tab wears the device's active mode colour. The search box sits at
// the right of the tab bar. The loop page is built but has no tab and is
// never initialised.
class BrowsersContentComponent : public juce::Component, public juce::ChangeListener
{
public:
    BrowsersContentComponent();
    ~BrowsersContentComponent() override;

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    // Writes the current tab into "contentBrowserView".
    void updateActiveTab();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    inline static const juce::String songsTabName { "SONGS" };
    inline static const juce::String presetsTabName { "PRESETS" };
    static constexpr int tabBarDepth = 38;
    static constexpr int tabsInset = 13;

    // The search box's place in a screen of this width: level with the
    // tabs' tops, as wide as there is room for up to its width, its right
    // edge over the grids' right edge.
    static juce::Rectangle<int> searchBoxBounds (int width, int tabsRight);
    static constexpr int searchBoxWidth = 280, searchBoxHeight = 24;

    MivuProperties mivuProperties;
    UiProperties uiProperties;
    std::vector<std::pair<juce::String, BrowserComponent*>> tabList;
    MivuGUI::CustomTabbedComponent tabbedComponent { juce::TabbedButtonBar::TabsAtTop };
    SongContentComponent songContent;
    LoopContentComponent loopContent;
    PresetContentComponent presetContent;
    MivuGUI::MivuTabbedComponentLandF tabsLookAndFeel;
    BrowserSearchBox searchBox;

private:
    void addButtonClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowsersContentComponent)
};
