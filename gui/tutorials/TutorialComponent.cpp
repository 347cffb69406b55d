#include "gui/tutorials/TutorialComponent.h"

TutorialComponent::TutorialComponent (juce::ValueTree, bool, bool, const VideoRoundCornerInfo& info)
    : cornerInfo (info)
{
    setName ("TutorialComponent");
}

TutorialComponent::~TutorialComponent() = default;

void TutorialComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (gradientTop, 0.0f, gradientBottom, (float) getHeight()));
    g.fillAll();
}
