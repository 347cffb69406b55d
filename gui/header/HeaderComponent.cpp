#include "gui/header/HeaderComponent.h"

#include "gui/widgets/MivuColors.h"

HeaderComponent::HeaderComponent()
{
    setName ("HeaderComponent");
}

HeaderComponent::~HeaderComponent() = default;

void HeaderComponent::init (juce::ValueTree, juce::ValueTree) {}

void HeaderComponent::paint (juce::Graphics& g)
{
    g.fillAll (MivuColors::HeaderBackground);
}
