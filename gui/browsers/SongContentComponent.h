#pragma once

#include "gui/browsers/BrowserComponent.h"
#include "gui/browsers/SongBrowserComponent.h"

// The SONGS page: the song browser.
class SongContentComponent : public BrowserComponent
{
public:
    SongContentComponent();
    ~SongContentComponent() override;

    void add() override { songBrowser.addSong(); }
    void internalInit (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot) override;
    void onFilterChange (juce::String text) override { songBrowser.setFilter (text); }
    void resized() override;

    SongBrowserComponent songBrowser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongContentComponent)
};
