#pragma once

#include "content/EntryFileNames.h"
#include "content/PresetLibrary.h"
#include "foundation/DirectoryContentMonitor.h"

#include <juce_events/juce_events.h>

#include <list>
#include <utility>
#include <vector>

// Keeps the preset library and the "Presets" folder in step: one sub-folder
// per mode, one ".mivupreset" file per preset of that mode's list. Files
// found on disk join their list; presets changed, added, renamed or removed
// in a list are written, created, moved or deleted on the monitor thread.
class PresetManager : public DirectoryContentMonitor,
                      public juce::ValueTree::Listener,
                      public juce::Timer
{
public:
    inline static const juce::String PresetsFolderName { "Presets" };
    inline static const juce::String presetFileExtension { ".mivupreset" };

    PresetManager();
    ~PresetManager() override;

    // Binds the "PresetLibrary" under the run-time root (made when missing)
    // and starts watching the folder. The application tree is not used.
    void init (juce::ValueTree appTree, juce::ValueTree runtimeRoot, juce::String presetsPath);

    // Watches the folder's mode sub-folders, in mode order, and starts the
    // thread once all are added; a folder that cannot be made stops it all.
    void setLocation (juce::String path);

    // Queues a "PresetList" to be sorted by name (once however often it is
    // asked); the latest first, one per message-loop tick, spaced while the
    // lists fill.
    void signalSort (juce::ValueTree list);

protected:
    bool isDesiredFile (juce::File file) override;
    juce::ValueTree addEntry (int folderId, juce::File file) override;
    void removeEntry (int folderId, juce::String name, juce::String uuid) override;
    void updateEntryStructure (int folderId, juce::ValueTree preset) override;
    int getMaxNameLength() override;
    void ensureInternalNameMatchesFileName (int folderId, juce::ValueTree preset, juce::String fileName) override;
    void reloadEntry (int folderId, juce::File file) override;
    void setEntryName (int folderId, juce::ValueTree preset, juce::String name) override;

    void timerCallback() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    // The mode list of a folder; filled before the thread starts and not
    // changed while it runs, so the thread may read it.
    juce::ValueTree findListenedList (int folderId) const;

    static int modeIdOfList (const juce::ValueTree& list);

    // The preset whose direct child `tree` is, when that preset is in a list.
    static juce::ValueTree presetAbove (const juce::ValueTree& tree);
    void saveListChange (const juce::ValueTree& parent);

    // A list, not a vector: a listener belongs to the handle it was added
    // to, and handles must not be copied away from it.
    std::list<std::pair<int, juce::ValueTree>> listenedLists;
    std::vector<juce::ValueTree> sortQueue;
    EntryFileNames::SortPace sortPace;
    PresetLibrary library;
    EntryFileNames names;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
