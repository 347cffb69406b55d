#pragma once

#include "device/MivuMode.h"
#include "gui/browsers/BrowserComponent.h"
#include "gui/browsers/BrowserListComponent.h"

#include <vector>

// A page with one tile grid per device mode, of which only the active
// mode's shows. A mode change clears the shown grid's filter; the search
// text reaches the active mode's grid only.
class ModeBrowsersComponent : public BrowserComponent
{
public:
    ModeBrowsersComponent();
    ~ModeBrowsersComponent() override;

    void internalInit (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot) override;
    void onFilterChange (juce::String text) override;
    void resized() override;

    // Runs when "activeMode" changes, and once at the end of initialisation.
    virtual void updateDisplayedMode (int mode);

    // The device's "activeMode".
    int activeMode() const;

    // The grid of a mode; null when the page has none for it.
    BrowserListComponent* browserFor (int mode) const;

    struct ModeBrowser
    {
        MivuMode::ModeId mode;
        BrowserListComponent* browser;
    };

    // The page's grids in mode order, owned by the subclass.
    std::vector<ModeBrowser> modeBrowsers;
    MivuProperties modeProperties;

protected:
    void addModeBrowser (MivuMode::ModeId mode, BrowserListComponent& browser);
    void showOnly (int mode);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeBrowsersComponent)
};
