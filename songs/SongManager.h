#pragma once

#include "content/EntryFileNames.h"
#include "foundation/DirectoryContentMonitor.h"
#include "songs/SongLibrary.h"

#include <juce_events/juce_events.h>

// Keeps the song library and the "Songs" folder in step, one ".song" file
// per song. Files found on disk join the library, brought up to the
// current structure; songs changed, added, renamed or removed in the
// library are written, created, moved or deleted on the monitor thread.
class SongManager : public DirectoryContentMonitor,
                    public juce::ValueTree::Listener,
                    public juce::Timer
{
public:
    inline static const juce::String SongsFolderName { "Songs" };
    inline static const juce::String songFileExtension { ".song" };
    static constexpr int folderId = 0;

    SongManager();
    ~SongManager() override;

    // Binds the "SongLibrary" under the run-time root (made when missing)
    // and starts watching the folder. The application tree is not used.
    void init (juce::ValueTree appTree, juce::ValueTree runtimeRoot, juce::String songsPath);

    // Only the first folder is ever watched; a later path is only stored.
    void setLocation (juce::String path);

protected:
    bool isDesiredFile (juce::File file) override;
    juce::ValueTree addEntry (int id, juce::File file) override;
    void removeEntry (int id, juce::String name, juce::String uuid) override;
    void updateEntryStructure (int id, juce::ValueTree song) override;
    int getMaxNameLength() override;
    int getMaxNameBytes() override;
    void ensureInternalNameMatchesFileName (int id, juce::ValueTree song, juce::String fileName) override;
    void reloadEntry (int id, juce::File file) override;
    void setEntryName (int id, juce::ValueTree song, juce::String name) override;

    void timerCallback() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    void requestSort();

    // A song kept under a name that does not fit the library's rule takes
    // the name cut to fit; true when it had to.
    static bool cutNameToFit (juce::ValueTree song);

    // The library song that holds `tree`; invalid for the library itself.
    juce::ValueTree songHolding (juce::ValueTree tree) const;

    SongLibrary library;

    // Bound before the thread starts and never rebound, so the thread may
    // take copies of the handle.
    juce::ValueTree libraryTree;
    EntryFileNames names;
    EntryFileNames::SortPace sortPace;

    JUCE_DECLARE_NON_COPYABLE (SongManager)
};
