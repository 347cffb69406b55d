#include "content/PresetManager.h"

#include "content/PresetEntry.h"
#include "content/PresetList.h"
#include "device/MivuMode.h"
#include "platform/InotifyFolderChangeNotifier.h"

#include <algorithm>

PresetManager::PresetManager()
    : DirectoryContentMonitor ("PresetManager", InotifyFolderChangeNotifier::create()),
      names ("PresetManager", presetFileExtension)
{
}

PresetManager::~PresetManager()
{
    // The thread calls the overrides below: it goes first.
    stopMonitoring();
    stopTimer();

    for (auto& [id, list] : listenedLists)
        list.removeListener (this);
}

void PresetManager::init (juce::ValueTree, juce::ValueTree runtimeRoot, juce::String presetsPath)
{
    library.init (runtimeRoot, true);
    library.onLocationChange = [this] (juce::String path) { setLocation (path); };
    library.startListening();
    setLocation (presetsPath);
}

void PresetManager::setLocation (juce::String path)
{
    const auto libraryTree = library.getValueTree();

    if (libraryTree[PresetLibrary::LocationPropertyId].toString() == path)
        return;

    library.setValue<juce::String> (path, PresetLibrary::LocationPropertyId, true);

    const auto folder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    for (const auto& mode : MivuMode::modeData)
    {
        const auto modeFolder = folder == juce::File() ? juce::File() : folder.getChildFile (mode.name);

        if (! addDirectoryToMonitor (modeFolder, mode.id))
            return;

        const auto list = libraryTree.getChildWithProperty (PresetList::ModePropertyId, juce::String (mode.name));

        if (list.isValid() && list.hasType (PresetList::PresetListId))
            listenedLists.emplace_back ((int) mode.id, list).second.addListener (this);
    }

    startThread (juce::Thread::Priority::normal);
}

juce::ValueTree PresetManager::findListenedList (int folderId) const
{
    for (const auto& [id, list] : listenedLists)
        if (id == folderId)
            return list;

    return {};
}

int PresetManager::modeIdOfList (const juce::ValueTree& list)
{
    return (int) MivuMode::getModeId (list[PresetList::ModePropertyId].toString());
}

//==============================================================================
bool PresetManager::isDesiredFile (juce::File file)
{
    return file.getFileName().endsWithIgnoreCase (presetFileExtension);
}

juce::ValueTree PresetManager::addEntry (int folderId, juce::File file)
{
    if (! findListenedList (folderId).isValid())
        return {};

    return loadEntryOfType (file, PresetEntry::PresetEntryId);
}

void PresetManager::updateEntryStructure (int folderId, juce::ValueTree preset)
{
    if (PresetEntry::updateStructure (preset))
        saveVT (folderId, preset, {});
}

void PresetManager::ensureInternalNameMatchesFileName (int folderId, juce::ValueTree preset, juce::String fileName)
{
    if (preset[PresetEntry::NamePropertyId].toString() != fileName)
    {
        PresetEntry entry;
        entry.wrap (preset);
        entry.setValue<juce::String> (fileName, PresetEntry::NamePropertyId, true);
        saveVT (folderId, preset, {});
    }

    // The last hook: from here on only the message thread uses the tree.
    appendEntryLater (findListenedList (folderId), preset);
}

void PresetManager::removeEntry (int folderId, juce::String, juce::String uuid)
{
    // By its cache id: two presets may carry one name.
    postToMessageThread ([list = findListenedList (folderId), uuid]() mutable
    {
        list.removeChild (list.getChildWithProperty (CacheUuidPropertyId, uuid), nullptr);
    });
}

void PresetManager::reloadEntry (int folderId, juce::File file)
{
    const auto list = findListenedList (folderId);

    if (! list.isValid())
        return;

    auto preset = loadEntryOfType (file, PresetEntry::PresetEntryId);

    if (! preset.isValid())
        return;

    const bool changed = PresetEntry::updateStructure (preset);
    takeFileContentLater (folderId, list, preset, PresetEntry::NamePropertyId, file, changed);
}

void PresetManager::setEntryName (int, juce::ValueTree preset, juce::String name)
{
    PresetEntry entry;
    entry.wrap (preset);
    entry.setValue<juce::String> (name, PresetEntry::NamePropertyId, true);
}

int PresetManager::getMaxNameLength()
{
    return 62;
}

//==============================================================================
void PresetManager::signalSort (juce::ValueTree list)
{
    if (std::find (sortQueue.begin(), sortQueue.end(), list) == sortQueue.end())
        sortQueue.push_back (list);

    if (! isTimerRunning())
        startTimer (sortPace.waitMs());
}

void PresetManager::timerCallback()
{
    if (! sortQueue.empty())
    {
        auto list = sortQueue.back();
        sortQueue.pop_back();
        sortPace.sort (list);
    }

    if (sortQueue.empty())
        stopTimer();
    else
        startTimer (sortPace.waitMs());
}

//==============================================================================
juce::ValueTree PresetManager::presetAbove (const juce::ValueTree& tree)
{
    const auto preset = tree.getParent();

    if (preset.hasType (PresetEntry::PresetEntryId) && preset.getParent().isValid())
        return preset;

    return {};
}

void PresetManager::saveListChange (const juce::ValueTree& parent)
{
    // Only a change to one of a preset's direct children (its modifier,
    // seeker or pattern list) is part of what the preset file holds.
    if (const auto preset = presetAbove (parent); preset.isValid())
        saveVT (modeIdOfList (preset.getParent()), preset, {});
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    if (! tree.hasType (PresetEntry::PresetEntryId) || id == CacheUuidPropertyId)
        return;

    const auto list = tree.getParent();

    if (! list.hasType (PresetList::PresetListId))
        return;

    const auto modeId = modeIdOfList (list);

    if (id == PresetEntry::NamePropertyId)
    {
        if (! names.acceptRename (tree, this))
            return;

        signalSort (list);
        saveVT (modeId, tree, names.fileNameOf (tree));
        return;
    }

    saveVT (modeId, tree, {});
}

void PresetManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (child.hasType (PresetEntry::PresetEntryId) && parent.hasType (PresetList::PresetListId))
    {
        signalSort (parent);
        names.dropCopiedUuid (child);

        if (! createVT (modeIdOfList (parent), child, names.fileNameOf (child)))
            names.reportNotSaved (child);

        names.remember (child);
        return;
    }

    saveListChange (parent);
}

void PresetManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (child.hasType (PresetEntry::PresetEntryId) && parent.hasType (PresetList::PresetListId))
    {
        queueDeleteFile (modeIdOfList (parent), child);
        names.forget (child);
        return;
    }

    saveListChange (parent);
}
