#include "gui/browsers/PresetContentComponent.h"

PresetContentComponent::PresetContentComponent (BrowserFactory makeBrowser)
{
    setName ("PresetContentComponent");

    if (! makeBrowser)
        return;

    for (const auto mode : { MivuMode::drums, MivuMode::bass, MivuMode::chords, MivuMode::lead })
    {
        if (auto browser = makeBrowser (mode))
        {
            addModeBrowser (mode, *browser);
            presetBrowsers.push_back (std::move (browser));
        }
    }
}

PresetContentComponent::~PresetContentComponent() = default;

juce::Colour PresetContentComponent::getBackgroundColor()
{
    return MivuMode::getModeColour (activeMode());
}
