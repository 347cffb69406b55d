#include "gui/browsers/SongContentComponent.h"

SongContentComponent::SongContentComponent()
{
    setName ("SongContentComponent");
    addAndMakeVisible (songBrowser);
}

SongContentComponent::~SongContentComponent() = default;

void SongContentComponent::internalInit (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot)
{
    songBrowser.init (persistentRoot, runtimeRoot);
}

void SongContentComponent::resized()
{
    BrowserComponent::resized();
    songBrowser.setBounds (contentBounds (getWidth(), getHeight()));
}
