#include "songs/SongManager.h"

#include "foundation/DebugLog.h"
#include "platform/InotifyFolderChangeNotifier.h"
#include "songs/SongEntry.h"

SongManager::SongManager()
    : DirectoryContentMonitor ("SongManager", InotifyFolderChangeNotifier::create()),
      names ("SongManager", songFileExtension)
{
}

SongManager::~SongManager()
{
    // The thread calls the overrides below: it goes first.
    stopMonitoring();
    stopTimer();
    library.onChildAdded = nullptr;
    library.onChildRemoved = nullptr;
    library.onLocationChange = nullptr;
    libraryTree.removeListener (this);
}

void SongManager::init (juce::ValueTree, juce::ValueTree runtimeRoot, juce::String songsPath)
{
    library.init (runtimeRoot, true);
    libraryTree = library.getValueTree();

    library.onLocationChange = [this] (juce::String path) { setLocation (path); };

    library.onChildAdded = [this] (juce::ValueTree song)
    {
        requestSort();
        names.dropCopiedUuid (song);
        cutNameToFit (song);

        if (! createVT (folderId, song, names.fileNameOf (song)))
            names.reportNotSaved (song);

        names.remember (song);
    };

    library.onChildRemoved = [this] (juce::ValueTree song)
    {
        queueDeleteFile (folderId, song);
        names.forget (song);
    };

    library.startListening();
    libraryTree.addListener (this);
    setLocation (songsPath);
}

void SongManager::setLocation (juce::String path)
{
    if (libraryTree[SongLibrary::LocationPropertyId].toString() == path)
        return;

    library.setValue<juce::String> (path, SongLibrary::LocationPropertyId, true);

    const auto folder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (addDirectoryToMonitor (folder, folderId))
        startThread (juce::Thread::Priority::normal);
}

void SongManager::requestSort()
{
    // A burst of changes sorts once; a fill, every so often.
    if (! isTimerRunning())
        startTimer (sortPace.waitMs());
}

void SongManager::timerCallback()
{
    stopTimer();
    sortPace.sort (libraryTree);
}

//==============================================================================
bool SongManager::isDesiredFile (juce::File file)
{
    return file.getFileName().endsWithIgnoreCase (songFileExtension);
}

juce::ValueTree SongManager::addEntry (int, juce::File file)
{
    return loadEntryOfType (file, SongEntry::SongId);
}

void SongManager::updateEntryStructure (int id, juce::ValueTree song)
{
    if (SongEntry::updateStructure (song))
        saveVT (id, song, {});
}

void SongManager::ensureInternalNameMatchesFileName (int id, juce::ValueTree song, juce::String fileName)
{
    if (song[SongEntry::NamePropertyId].toString() != fileName)
    {
        SongEntry entry;
        entry.wrap (song);
        entry.setName (fileName);
        saveVT (id, song, {});
    }

    // The last hook: from here on only the message thread uses the tree.
    appendEntryLater (libraryTree, song);
}

void SongManager::removeEntry (int, juce::String, juce::String uuid)
{
    // By its cache id: two songs may carry one name.
    postToMessageThread ([library = libraryTree, uuid]() mutable
    {
        auto song = library.getChildWithProperty (CacheUuidPropertyId, uuid);

        if (! song.isValid())
            return;

        // Its file is gone already: nothing is to be deleted for it.
        song.removeProperty (CacheUuidPropertyId, nullptr);
        library.removeChild (song, nullptr);
    });
}

void SongManager::reloadEntry (int id, juce::File file)
{
    auto song = loadEntryOfType (file, SongEntry::SongId);

    if (! song.isValid())
        return;

    const bool changed = SongEntry::updateStructure (song);
    takeFileContentLater (id, libraryTree, song, SongEntry::NamePropertyId, file, changed);
}

void SongManager::setEntryName (int, juce::ValueTree song, juce::String name)
{
    SongEntry entry;
    entry.wrap (song);
    entry.setName (name);
}

int SongManager::getMaxNameLength()
{
    return SongLibrary::maxNameLength;
}

int SongManager::getMaxNameBytes()
{
    return SongLibrary::maxNameBytes;
}

bool SongManager::cutNameToFit (juce::ValueTree song)
{
    const auto name = song[SongEntry::NamePropertyId].toString();
    const auto cut = SongLibrary::cutToName (name);

    if (cut == name)
        return false;

    DebugLog ("SongManager", "The song \"" + name + "\" is kept as \"" + cut + "\": a song's name has at most "
                                 + juce::String (SongLibrary::maxNameLength) + " characters and "
                                 + juce::String (SongLibrary::maxNameBytes) + " bytes");
    SongEntry entry;
    entry.wrap (song);
    entry.setName (cut);
    return true;
}

//==============================================================================
juce::ValueTree SongManager::songHolding (juce::ValueTree tree) const
{
    for (; tree.isValid() && tree != libraryTree; tree = tree.getParent())
        if (tree.hasType (SongEntry::SongId) && tree.getParent() == libraryTree)
            return tree;

    return {};
}

void SongManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (tree == libraryTree)
        return;

    if (! (tree.hasType (SongEntry::SongId) && tree.getParent() == libraryTree))
    {
        // A change anywhere inside a song rewrites the whole song file.
        saveVT (folderId, songHolding (tree), {});
        return;
    }

    if (id == CacheUuidPropertyId)
        return;

    if (id == SongEntry::NamePropertyId)
    {
        // The cut name comes back through here.
        if (cutNameToFit (tree))
            return;

        if (! names.acceptRename (tree, this))
            return;

        requestSort();
        saveVT (folderId, tree, names.fileNameOf (tree));
        return;
    }

    saveVT (folderId, tree, {});
}

void SongManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // The library's own children go through its callbacks; a list edit
    // inside a song (merged lists, topped-up patterns, copied parts) is
    // part of its file.
    if (parent != libraryTree)
        saveVT (folderId, songHolding (parent), {});
}

void SongManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent != libraryTree)
        saveVT (folderId, songHolding (parent), {});
}
