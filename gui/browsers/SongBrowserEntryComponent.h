#pragma once

#include "foundation/UiProperties.h"
#include "gui/browsers/BrowserEntryComponent.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "songs/SongLibraryInterface.h"

#include <vector>

// One library song as a tile: its cover, its name and artist, and a
// selection frame while it is the song on the device. Its menu offers
// "Info", "Duplicate" and, for songs that are not read-only, "Delete"; a
// plain click opens the song's card, whose "SEND TO MIVU" loads the song.
class SongBrowserEntryComponent : public BrowserEntryComponent
{
public:
    enum IsAvailableForReadOnly : int
    {
        notForReadOnly = 0,
        forReadOnly = 1
    };

    struct MenuItem
    {
        int id;
        juce::String label;
        IsAvailableForReadOnly availableForReadOnly;
    };

    enum MenuItemId : int
    {
        infoItem = 0,
        duplicateItem = 1,
        deleteItem = 3
    };

    inline static const std::vector<MenuItem> availableMenuItems {
        { infoItem, "Info", forReadOnly },
        { duplicateItem, "Duplicate", forReadOnly },
        { deleteItem, "Delete", notForReadOnly },
    };

    inline static const juce::String componentNamePrefix { "SongBrowserEntry: " };

    SongBrowserEntryComponent (juce::Colour tileColour, juce::ValueTree song, juce::ValueTree persistentRoot,
                               juce::ValueTree runtimeRoot, HandleLookup handleLookup);
    ~SongBrowserEntryComponent() override;

    // Selected exactly when the edit buffer's song has this song's name.
    void selectForEditBufferName (const juce::String& name);

    juce::ValueTree getBrowserEntryVT() override { return songEntry.getValueTree(); }
    void entryPaint (juce::Graphics& g, juce::Rectangle<float> bounds) override;
    void entryResized (juce::Rectangle<int>) override {}
    int getNumMenuItems() override { return (int) menuList.size(); }
    juce::String getMenuItem (int index) override;
    void doMenuItem (int index) override;
    void loadEntry() override;

    // The send, kept alive until it ends by `keep` (the tile's own shared
    // handle), whether or not the grid still lists the tile.
    void loadHeldBy (std::shared_ptr<BrowserEntryComponent> keep);

    juce::ValueTree persistentRoot, runtimeRoot;
    SongEntry songEntry;
    SongLibrary songLibrary;
    SongLibraryInterface songLibraryInterface;
    UiProperties uiProperties;
    SongEntry editBufferSong;
    juce::String nameCaption, artistCaption;
    std::vector<MenuItem> menuList;

private:
    void showInfo();
    void duplicate();
    void askToDelete();
    std::shared_ptr<BrowserEntryComponent> ownHandle();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongBrowserEntryComponent)
};
