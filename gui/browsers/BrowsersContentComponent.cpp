#include "gui/browsers/BrowsersContentComponent.h"

#include "gui/widgets/MivuColors.h"

BrowsersContentComponent::BrowsersContentComponent() = default;
BrowsersContentComponent::~BrowsersContentComponent() = default;

void BrowsersContentComponent::init (juce::ValueTree, juce::ValueTree runtimeRoot)
{
    uiProperties.wrap (runtimeRoot);
}

void BrowsersContentComponent::updateActiveTab()
{
    uiProperties.setBrowserViewState (currentTab);
}

void BrowsersContentComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (MivuColors::BrowserBackgroundGradientTop, 0.0f,
                                                       MivuColors::BrowserBackgroundGradientBot, (float) getHeight()));
    g.fillAll();
}
