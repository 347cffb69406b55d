#pragma once

#include "gui/browsers/ModeBrowsersComponent.h"

#include <functional>
#include <memory>
#include <vector>

// The PRESETS page: one preset grid per mode on a card in the active mode's
// colour (transparent for a mode outside the mode table). Its add action
// does nothing.
class PresetContentComponent : public ModeBrowsersComponent
{
public:
    using BrowserFactory = std::function<std::unique_ptr<BrowserListComponent> (MivuMode::ModeId)>;

    // The grid of each mode, Drums to Lead, comes from `makeBrowser`; without
    // one the page has no grids yet.
    explicit PresetContentComponent (BrowserFactory makeBrowser = {});
    ~PresetContentComponent() override;

    void add() override {}
    juce::Colour getBackgroundColor() override;

    std::vector<std::unique_ptr<BrowserListComponent>> presetBrowsers;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetContentComponent)
};
