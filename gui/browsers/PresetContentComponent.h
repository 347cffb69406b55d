#pragma once

#include "gui/browsers/ModeBrowsersComponent.h"
#include "gui/browsers/PresetBrowserComponent.h"

#include <array>

// The PRESETS page: one preset grid per mode on a card in the active mode's
// colour (transparent for a mode outside the mode table). Its add action
// does nothing.
class PresetContentComponent : public ModeBrowsersComponent
{
public:
    PresetContentComponent();
    ~PresetContentComponent() override;

    void add() override {}
    juce::Colour getBackgroundColor() override;

    std::array<PresetBrowserComponent, 4> presetBrowsers { PresetBrowserComponent (MivuMode::drums), PresetBrowserComponent (MivuMode::bass),
                                                          PresetBrowserComponent (MivuMode::chords), PresetBrowserComponent (MivuMode::lead) };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetContentComponent)
};
