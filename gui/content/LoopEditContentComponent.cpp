#include "gui/content/LoopEditContentComponent.h"

LoopEditContentComponent::LoopEditContentComponent()
{
    pitchList.items = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    speedList.items = { "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16" };
    quantizationList.items = { "Off", "1/32", "1/16", "1/8", "1/4", "1/2", "1" };
    for (FadeListBase* list : { (FadeListBase*) &pitchList, (FadeListBase*) &speedList, (FadeListBase*) &quantizationList })
        list->selectedIndex = 0;

    for (auto* label : { &pitchLabel, &speedLabel, &quantizationLabel })
        label->setColour (juce::Label::textColourId, labelColour);

    pitchLabel.setJustificationType (juce::Justification::centredRight);
    speedLabel.setJustificationType (juce::Justification::centredLeft);
    quantizationLabel.setJustificationType (juce::Justification::centredLeft);

    addAndMakeVisible (modeSelector);
    addAndMakeVisible (pitchLabel);
    addAndMakeVisible (pitchList);
    addAndMakeVisible (trimRing);
    addAndMakeVisible (speedLabel);
    addAndMakeVisible (speedList);
    addAndMakeVisible (quantizationLabel);
    addAndMakeVisible (quantizationList);
    addAndMakeVisible (backButton);

    backButton.onClick = [this] { uiProperties.setContentView (UiProperties::ContentViewHomeString, true); };
}

LoopEditContentComponent::~LoopEditContentComponent() = default;

void LoopEditContentComponent::init (juce::ValueTree, juce::ValueTree runtimeRoot)
{
    uiProperties.wrap (runtimeRoot);
    deviceProperties.wrap (runtimeRoot);
    modeSelector.init (runtimeRoot);
    trimRing.setStart (0.1f);
    trimRing.setEnd (0.9f);
}

void LoopEditContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void LoopEditContentComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    const int m = juce::jmin (w, w / 6);
    modeSelector.setBounds (w - m, 0, m, juce::jmin (h, 30));

    const int e = (juce::jmin (w, h) / 5) * 3;
    trimRing.setBounds (w / 2 - e / 2, h / 2 - e / 2, e, e);

    pitchList.setBounds (trimRing.getX() - 80, h / 2 - 100, 40, 200);
    pitchLabel.setBounds (pitchList.getX() - 65, h / 2 - 15, 60, 30);

    speedList.setBounds (trimRing.getRight() + 40, h / 2 - 100, 40, 200);
    speedLabel.setBounds (speedList.getRight() + 5, h / 2 - 15, 60, 30);

    quantizationLabel.setBounds (w / 2 - 40, trimRing.getBottom(), 80, 30);
    quantizationList.setBounds (w / 2 - 100, quantizationLabel.getBottom(), 200, 25);

    const int x = w / 2 - 25;
    const int buttonHeight = juce::jmin (h, 30);
    backButton.setBounds (x, h - buttonHeight, juce::jmin (juce::jmax (w - x, 0), 50), buttonHeight);
}
