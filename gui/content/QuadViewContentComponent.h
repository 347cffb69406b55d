#pragma once

#include "device/MivuProperties.h"
#include "foundation/UiProperties.h"
#include "gui/content/ClickableComponent.h"
#include "gui/content/MivuDeviceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The home view: the active mode's panel large in the middle and the other
// three in a column at the right; squeezed beside the browsers it stacks all
// four. The "BROWSE" tab on its left edge switches between the two.
class QuadViewContentComponent : public juce::Component,
                                 private juce::ChangeListener,
                                 private juce::AsyncUpdater
{
public:
    static constexpr int defaultTabsBottomY = 51;
    static constexpr int animationMs = 500;
    static constexpr int browserColumnX = 25;
    static inline const juce::String tabText { "BROWSE" };

    QuadViewContentComponent();
    ~QuadViewContentComponent() override;

    void init (juce::ValueTree appRoot, juce::ValueTree runtimeRoot);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The home layout of the panels within an area of this view.
    void doMainLayout (juce::Rectangle<int> area);

    // Panels by mode, Drums to Lead.
    MivuDeviceComponent& getPanel (int mode) { return *panels[(size_t) mode]; }
    int getLastSlot (int mode) const { return lastSlots[(size_t) mode]; }

    const juce::Path& getTabOutline() const noexcept { return tabOutline; }
    juce::Point<float> getTabTextCentre() const noexcept { return textCentre; }
    ClickableComponent& getTabClickArea() noexcept { return tabClickArea; }
    bool isPresetsTab() const noexcept { return presetsTab; }

    // The side tab's length for a view height.
    static float tabLength (int height) { return 0.26f * (float) height; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void handleAsyncUpdate() override;

    void buildTabOutline();
    void layOutBrowserColumn();
    std::array<juce::Rectangle<int>, 4> browserColumn (int width, int height) const;
    void toggleTab();

    juce::String contentView() const;
    int activeMode() const;

    MivuProperties deviceProperties;
    UiProperties uiProperties;

    MivuDeviceComponent drums, bass, chords, lead;
    std::array<MivuDeviceComponent*, 4> panels { &drums, &bass, &chords, &lead };
    std::array<int, 4> lastSlots { 0, 1, 2, 3 };

    ClickableComponent tabClickArea;
    juce::Path tabOutline;
    juce::Point<float> textCentre;

    int tabsBottomY = defaultTabsBottomY;
    bool presetsTab = false;
    bool ownAnimation = false;
    bool tabClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuadViewContentComponent)
};
