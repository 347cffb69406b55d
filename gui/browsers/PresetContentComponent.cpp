#include "gui/browsers/PresetContentComponent.h"

PresetContentComponent::PresetContentComponent()
{
    setName ("PresetContentComponent");
    for (auto& browser : presetBrowsers)
        addModeBrowser (browser.mode, browser);
}

PresetContentComponent::~PresetContentComponent() = default;

juce::Colour PresetContentComponent::getBackgroundColor()
{
    return PresetBrowserComponent::activeModeColour (modeProperties.getValueTree());
}
