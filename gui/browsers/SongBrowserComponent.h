#pragma once

#include "foundation/UiProperties.h"
#include "gui/browsers/BrowserListComponent.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongLibraryInterface.h"

// The songs of the library as tiles, in library order, after a "New Song"
// tile. A search piece finds a song whose lower-cased tag or name begins
// with it. Without a "SongLibrary" tree the grid stays empty and deaf.
class SongBrowserComponent : public BrowserListComponent
{
public:
    SongBrowserComponent();
    ~SongBrowserComponent() override;

    void newEntryCompClicked() override { addSong(); }
    void derivedInit (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot) override;
    void forEachEntry (std::function<void (juce::ValueTree)> visit) override;
    bool entryMatchesTag (juce::ValueTree entry, juce::String token) override;
    BrowserEntryComponent* createBrowserEntryComponent (juce::ValueTree entry, juce::ValueTree persistentRoot,
                                                        juce::ValueTree runtimeRoot) override;

    // A new song, named by the library, put on the device; while the
    // device's song has unsaved changes the new song's card asks first.
    void addSong();

    // Shows a provisional song of that name on a card whose "SEND TO MIVU"
    // runs `proceed`; closing the card creates nothing.
    void showOverwriteVerificatonDialog (juce::String name, std::function<void()> proceed);

    juce::ValueTree persistentTree, runtimeTree;
    SongLibrary songLibrary;
    UiProperties uiProperties;
    SongLibraryInterface songLibraryInterface;
    // The edit buffer's song, whose name selects a tile.
    SongEntry editBufferSong;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongBrowserComponent)
};
