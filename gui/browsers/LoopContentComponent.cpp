#include "gui/browsers/LoopContentComponent.h"

#include "gui/browsers/BrowserLayers.h"
#include "gui/browsers/NewLoopDialogComponent.h"

LoopContentComponent::LoopContentComponent()
{
    setName ("LoopContentComponent");
    for (auto& browser : loopBrowsers)
        addModeBrowser (browser.mode, browser);
}

LoopContentComponent::~LoopContentComponent() = default;

void LoopContentComponent::add()
{
    const int mode = activeMode();
    for (auto& browser : loopBrowsers)
        if ((int) browser.mode == mode)
            BrowserLayers::showDialog (*this, std::make_unique<NewLoopDialogComponent> (browser.loopList.getValueTree()));
}

void LoopContentComponent::updateDisplayedMode (int mode)
{
    uiProperties.setValue<juce::String> ({}, UiProperties::SearchTextPropertyId, true);
    showOnly (mode);
}
