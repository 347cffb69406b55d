#include "gui/browsers/ModeBrowsersComponent.h"

ModeBrowsersComponent::ModeBrowsersComponent() = default;
ModeBrowsersComponent::~ModeBrowsersComponent() = default;

void ModeBrowsersComponent::addModeBrowser (MivuMode::ModeId mode, BrowserListComponent& browser)
{
    addAndMakeVisible (browser);
    modeBrowsers.push_back ({ mode, &browser });
}

void ModeBrowsersComponent::internalInit (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot)
{
    modeProperties.wrap (runtimeRoot);
    modeProperties.onActiveModeChange = [this] (MivuMode::ModeId mode) { updateDisplayedMode (mode); };
    modeProperties.startListening();

    for (auto& entry : modeBrowsers)
        entry.browser->init (persistentRoot, runtimeRoot);

    updateDisplayedMode (activeMode());
}

int ModeBrowsersComponent::activeMode() const
{
    return ValueTreeWrapper::readValue<int> (modeProperties.getValueTree(), MivuProperties::ActiveModePropertyId);
}

BrowserListComponent* ModeBrowsersComponent::browserFor (int mode) const
{
    for (auto& entry : modeBrowsers)
        if ((int) entry.mode == mode)
            return entry.browser;
    return nullptr;
}

void ModeBrowsersComponent::updateDisplayedMode (int mode)
{
    showOnly (mode);
}

void ModeBrowsersComponent::showOnly (int mode)
{
    for (auto& entry : modeBrowsers)
    {
        entry.browser->setFilter ({});
        entry.browser->setVisible ((int) entry.mode == mode);
    }

    // The card may take the new mode's colour.
    repaint();
}

void ModeBrowsersComponent::onFilterChange (juce::String text)
{
    if (! uiProperties.isWrapping())
        return;

    if (auto* browser = browserFor (activeMode()))
        browser->setFilter (text);
}

void ModeBrowsersComponent::resized()
{
    BrowserComponent::resized();
    for (auto& entry : modeBrowsers)
        entry.browser->setBounds (contentBounds (getWidth(), getHeight()));
}
