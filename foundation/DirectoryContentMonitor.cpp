#include "foundation/DirectoryContentMonitor.h"
#include "foundation/SignalStack.h"

#include "foundation/DebugLog.h"
#include "foundation/FolderFileLister.h"
#include "foundation/SafeFileOperations.h"
#include "foundation/ValueTreeFile.h"
#include "foundation/OutsideText.h"

#include <juce_events/juce_events.h>

#include <unordered_set>

namespace
{
    void log (const juce::String& message)
    {
        DebugLog ("DirectoryContentMonitor", message);
    }

    juce::MemoryBlock entryFileContent (const juce::ValueTree& entry)
    {
        auto xml = entry.createXml();

        if (xml == nullptr)
            return {};

        xml->removeAttribute (DirectoryContentMonitor::CacheUuidPropertyId);
        const auto text = xml->toString();
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }
}

//==============================================================================
void DirectoryContentMonitor::FileNameCache::add (const juce::String& uuid, const juce::String& fileName)
{
    ordered.push_back ({ uuid, fileName });
    byUuid[uuid] = std::prev (ordered.end());
    ++fileNameCount[fileName];
}

const DirectoryContentMonitor::FileNameCacheEntry* DirectoryContentMonitor::FileNameCache::findUuid (const juce::String& uuid) const
{
    const auto found = byUuid.find (uuid);
    return found != byUuid.end() ? &*found->second : nullptr;
}

bool DirectoryContentMonitor::FileNameCache::containsFileName (const juce::String& fileName) const
{
    const auto found = fileNameCount.find (fileName);
    return found != fileNameCount.end() && found->second > 0;
}

bool DirectoryContentMonitor::FileNameCache::isFileNameTakenByOther (const juce::String& fileName, const juce::String& uuid) const
{
    const auto found = fileNameCount.find (fileName);

    if (found == fileNameCount.end())
        return false;

    const auto* own = findUuid (uuid);
    return found->second - ((own != nullptr && own->fileName == fileName) ? 1 : 0) > 0;
}

void DirectoryContentMonitor::FileNameCache::rename (const juce::String& uuid, const juce::String& newFileName)
{
    const auto found = byUuid.find (uuid);

    if (found == byUuid.end())
        return;

    auto& entry = *found->second;

    if (--fileNameCount[entry.fileName] <= 0)
        fileNameCount.erase (entry.fileName);

    entry.fileName = newFileName;
    ++fileNameCount[newFileName];
}

void DirectoryContentMonitor::FileNameCache::remove (const juce::String& uuid)
{
    const auto found = byUuid.find (uuid);

    if (found == byUuid.end())
        return;

    const auto fileName = found->second->fileName;

    if (--fileNameCount[fileName] <= 0)
        fileNameCount.erase (fileName);

    ordered.erase (found->second);
    byUuid.erase (found);
}

//==============================================================================
DirectoryContentMonitor::DirectoryContentMonitor (juce::String name)
    : juce::Thread ("DirectoryContentMonitor-" + name)
{
}

DirectoryContentMonitor::~DirectoryContentMonitor()
{
    stopMonitoring();

    // Saves and deletions asked for before shut-down still reach the disk.
    doQueuedFileOperations();
}

void DirectoryContentMonitor::stopMonitoring()
{
    stopThread (3000);
}

bool DirectoryContentMonitor::addDirectoryToMonitor (juce::File folder, int id)
{
    if (findDirectory (id) != nullptr)
        return false;

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
    {
        if (folder.getFullPathName().isNotEmpty())
            folder.createDirectory();

        if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        {
            log ("ERROR - Unable to access directory: " + folder.getFullPathName());
            return false;
        }
    }

    auto* directory = folders.add (new MonitorDirectory());
    directory->folder = folder;
    directory->id = id;
    return true;
}

DirectoryContentMonitor::MonitorDirectory* DirectoryContentMonitor::findDirectory (int id) const
{
    for (auto* directory : folders)
        if (directory->id == id)
            return directory;

    return nullptr;
}

juce::ValueTree DirectoryContentMonitor::loadVT (juce::File file)
{
    auto xml = OutsideText::parseXmlFile (file);

    if (xml == nullptr)
    {
        log ("File \"" + file.getFullPathName() + "\" is corrupted and cannot be read!");
        return {};
    }

    auto tree = juce::ValueTree::fromXml (*xml);

    // A file being added by the scan gets its uuid before the subclass can
    // hand the tree to the message thread, so the tree is never written from
    // two threads.
    if (tree.isValid() && addingThread.load() == juce::Thread::getCurrentThreadId() && file == fileBeingAdded)
    {
        tree.setProperty (CacheUuidPropertyId, uuidBeingAdded, nullptr);
        uuidSetByLoad = true;
    }

    return tree;
}

juce::ValueTree DirectoryContentMonitor::loadEntryOfType (juce::File file, const juce::Identifier& type)
{
    auto loaded = loadVT (file);
    auto entry = loaded.hasType (type) ? loaded : loaded.getChildWithName (type);

    if (! entry.isValid())
    {
        setAsideUnreadableFile (file);
        return {};
    }

    if (entry != loaded)
    {
        loaded.removeChild (entry, nullptr);
        entry.setProperty (CacheUuidPropertyId, loaded[CacheUuidPropertyId], nullptr);
    }

    return entry;
}

bool DirectoryContentMonitor::createVT (int id, juce::ValueTree entry, juce::String fileName)
{
    if (entry.hasProperty (CacheUuidPropertyId))
        return true;

    auto* directory = findDirectory (id);

    if (directory == nullptr || ! entry.isValid())
        return false;

    if (! SafeFileOperations::isPlainFileName (fileName))
    {
        log ("Refused to create an entry file named \"" + fileName + "\": not a plain file name");
        return false;
    }

    const auto uuid = juce::Uuid().toString();

    // The name joins the cache and its first save joins the queue under one
    // lock: a removal pass in between would take the entry for one whose
    // file was deleted.
    const juce::ScopedLock sl (directory->lock);

    // Two entries never share a file: the second would overwrite the first.
    if (directory->cache.containsFileName (fileName))
    {
        log ("Refused to create an entry file named \"" + fileName + "\" in \""
             + directory->folder.getFullPathName() + "\": the name belongs to another entry");
        return false;
    }

    directory->cache.add (uuid, fileName);
    entry.setProperty (CacheUuidPropertyId, uuid, nullptr);
    return saveVT (id, entry, "");
}

bool DirectoryContentMonitor::saveVT (int id, juce::ValueTree entry, juce::String newFileName)
{
    if (! entry.isValid() || ! entry.hasProperty (CacheUuidPropertyId))
        return false;

    if (newFileName.isNotEmpty() && ! SafeFileOperations::isPlainFileName (newFileName))
    {
        log ("Refused to rename an entry file to \"" + newFileName + "\": not a plain file name");
        return false;
    }

    const auto uuid = entry[CacheUuidPropertyId].toString();

    // The bytes are made here, on the tree's own thread; the queued work only
    // writes them.
    auto content = entryFileContent (entry);

    const juce::ScopedLock ql (queueLock);

    for (auto& operation : operationQueue)
    {
        if (operation.type == FileOperation::save && operation.uuid == uuid)
        {
            operation.folderId = id;
            operation.content = std::move (content);

            // A plain save after a rename must not undo the rename.
            if (newFileName.isNotEmpty())
                operation.newFileName = newFileName;

            setSaveFunction (operation);
            return true;
        }
    }

    FileOperation operation;
    operation.uuid = uuid;
    operation.type = FileOperation::save;
    operation.folderId = id;
    operation.content = std::move (content);
    operation.newFileName = newFileName;
    setSaveFunction (operation);
    operationQueue.push_back (std::move (operation));
    return true;
}

void DirectoryContentMonitor::setSaveFunction (FileOperation& operation)
{
    operation.function = [this, folderId = operation.folderId, uuid = operation.uuid,
                          content = operation.content, newFileName = operation.newFileName]
    {
        runSave (folderId, uuid, content, newFileName);
    };
}

void DirectoryContentMonitor::queueDeleteFile (int id, juce::ValueTree entry)
{
    if (! entry.hasProperty (CacheUuidPropertyId))
        return;

    auto* directory = findDirectory (id);

    if (directory == nullptr)
        return;

    const auto uuid = entry[CacheUuidPropertyId].toString();
    const juce::ScopedLock sl (directory->lock);

    if (directory->cache.findUuid (uuid) == nullptr)
        return;

    FileOperation operation;
    operation.uuid = uuid;
    operation.type = FileOperation::remove;
    operation.folderId = id;

    // The file is looked up when the deletion runs, so a rename queued
    // before it is followed.
    operation.function = [this, uuid] { runDelete (uuid); };

    const juce::ScopedLock ql (queueLock);
    operationQueue.push_back (std::move (operation));
}

void DirectoryContentMonitor::doQueuedFileOperations()
{
    for (;;)
    {
        FileOperation operation;

        {
            const juce::ScopedLock ql (queueLock);

            if (operationQueue.empty())
                return;

            operation = std::move (operationQueue.front());
            operationQueue.pop_front();
        }

        if (operation.function)
            operation.function();
    }
}

void DirectoryContentMonitor::runSave (int folderId, const juce::String& uuid,
                                       const juce::MemoryBlock& content, const juce::String& newFileName)
{
    auto* directory = findDirectory (folderId);

    if (directory == nullptr)
        return;

    const juce::ScopedLock sl (directory->lock);
    const auto* cached = directory->cache.findUuid (uuid);

    if (cached == nullptr)
        return;

    const auto fileName = cached->fileName;
    const auto file = directory->folder.getChildFile (fileName);
    const auto written = SafeFileOperations::replaceFileContent (file, content.getData(), content.getSize());

    if (written.failed())
        log ("Failed to save an entry: " + written.getErrorMessage());

    if (newFileName.isEmpty() || newFileName == fileName)
        return;

    const auto target = directory->folder.getChildFile (newFileName);

    if (directory->cache.isFileNameTakenByOther (newFileName, uuid))
    {
        log ("Refused to rename \"" + file.getFullPathName() + "\" to \"" + target.getFullPathName()
             + "\": the name belongs to another entry");
        return;
    }

    const auto moved = SafeFileOperations::moveWithoutReplacing (file, target);

    if (moved.failed())
    {
        // The entry keeps the file it still has.
        log ("Failed to rename an entry: " + moved.getErrorMessage());
        return;
    }

    directory->cache.rename (uuid, newFileName);
}

void DirectoryContentMonitor::runDelete (const juce::String& uuid)
{
    for (auto* directory : folders)
    {
        const juce::ScopedLock sl (directory->lock);

        if (const auto* cached = directory->cache.findUuid (uuid))
        {
            const auto deleted = SafeFileOperations::deleteFile (directory->folder.getChildFile (cached->fileName));

            if (deleted.failed())
                log ("Failed to delete an entry: " + deleted.getErrorMessage());

            directory->cache.remove (uuid);
            return;
        }
    }
}

bool DirectoryContentMonitor::isSaveQueued (const juce::String& uuid)
{
    const juce::ScopedLock ql (queueLock);

    for (const auto& operation : operationQueue)
        if (operation.type == FileOperation::save && operation.uuid == uuid)
            return true;

    return false;
}

void DirectoryContentMonitor::setAsideUnreadableFile (const juce::File& file)
{
    if (addingThread.load() != juce::Thread::getCurrentThreadId() || file != fileBeingAdded)
        return;

    const auto age = juce::Time::getCurrentTime() - file.getLastModificationTime();

    if (age.inSeconds() < unreadableFileSettleSeconds)
    {
        forgetFileBeingAdded = true;
        return;
    }

    juce::File keptAs;
    const auto moved = SafeFileOperations::moveAside (file, ValueTreeFile::corruptSuffix(), keptAs);

    if (moved.failed())
    {
        // Still cached under its name, so no new entry is saved over it.
        log ("Failed to move the unreadable file \"" + file.getFullPathName() + "\" aside: " + moved.getErrorMessage());
        return;
    }

    log ("Moved the unreadable file \"" + file.getFullPathName() + "\" to \"" + keptAs.getFullPathName() + "\"");
    forgetFileBeingAdded = true;
}

//==============================================================================
void DirectoryContentMonitor::run()
{
    SignalStack::ensureForThisThread();

    while (! threadShouldExit())
    {
        doQueuedFileOperations();

        if (! scanDirectories())
            return;

        wait (1000);
    }
}

bool DirectoryContentMonitor::scanDirectories()
{
    for (auto* directory : folders)
    {
        if (! scanDirectory (*directory))
            return false;

        if (! firstScanDone)
        {
            firstScanDone = true;

            // A copy, so a monitor destroyed before the message is handled
            // leaves nothing dangling.
            if (auto callback = onFirstScanComplete)
                juce::MessageManager::callAsync (std::move (callback));
        }
    }

    return true;
}

bool DirectoryContentMonitor::scanDirectory (MonitorDirectory& directory)
{
    const auto names = FolderFileLister::listFileNames (directory.folder);
    std::unordered_set<juce::String> listed;
    listed.reserve ((size_t) names.size());

    for (const auto& name : names)
    {
        if (threadShouldExit())
            return false;

        auto file = directory.folder.getChildFile (name);

        if (! isDesiredFile (file) || ! repairName (file))
            continue;

        bool added = false;
        {
            const juce::ScopedLock sl (directory.lock);
            const auto fileName = file.getFileName();
            listed.insert (fileName);

            if (! directory.cache.containsFileName (fileName))
            {
                addNewFile (directory, file);
                added = true;
            }
        }

        if (threadShouldExit())
            return false;

        // The pause paces the files that are read; one already known costs
        // a look-up only, so a pass over a settled folder is quick.
        if (added)
            juce::Thread::sleep (1);
    }

    const juce::ScopedLock sl (directory.lock);
    juce::StringArray gone;

    for (const auto& cached : directory.cache.entries())
    {
        if (threadShouldExit())
            break;

        // The listing is checked first; the disk is asked only about names
        // it did not show, which keeps an idle pass to one walk.
        if (listed.count (cached.fileName) > 0)
            continue;

        const auto file = directory.folder.getChildFile (cached.fileName);

        if (file.existsAsFile())
            continue;

        // An entry whose first save is still to come has no file yet.
        if (isSaveQueued (cached.uuid))
            continue;

        removeEntry (directory.id, file.getFileNameWithoutExtension());
        gone.add (cached.uuid);
    }

    for (const auto& uuid : gone)
        directory.cache.remove (uuid);

    return true;
}

bool DirectoryContentMonitor::repairName (juce::File& file)
{
    const auto maxLength = getMaxNameLength();
    const auto base = file.getFileNameWithoutExtension();

    if (base.length() <= maxLength)
        return true;

    const auto extension = file.getFileExtension();
    const auto folder = file.getParentDirectory();
    const auto shortened = base.substring (0, maxLength);
    auto candidate = shortened;

    if (folder.getChildFile (candidate + extension).exists())
    {
        bool freeNameFound = false;

        for (int n = 0; n <= 9998 && ! freeNameFound; ++n)
        {
            const auto suffix = " " + juce::String (n);
            candidate = shortened.substring (0, maxLength - suffix.length()) + suffix;
            freeNameFound = ! folder.getChildFile (candidate + extension).exists();
        }

        if (! freeNameFound)
        {
            if (namesReportedUnrepairable.insert (file.getFullPathName()).second)
                log ("Unable to shorten the name of \"" + file.getFullPathName() + "\": no free name");

            return false;
        }
    }

    if (candidate.equalsIgnoreCase (base))
        return true;

    const auto target = folder.getChildFile (candidate + extension);
    const auto moved = SafeFileOperations::moveWithoutReplacing (file, target);

    if (moved.failed())
    {
        log ("Failed to shorten a file name: " + moved.getErrorMessage());
        return false;
    }

    file = target;
    return true;
}

void DirectoryContentMonitor::addNewFile (MonitorDirectory& directory, const juce::File& file)
{
    const auto uuid = juce::Uuid().toString();
    directory.cache.add (uuid, file.getFileName());

    fileBeingAdded = file;
    uuidBeingAdded = uuid;
    uuidSetByLoad = false;
    forgetFileBeingAdded = false;
    addingThread = juce::Thread::getCurrentThreadId();

    auto tree = addEntry (directory.id, file);

    addingThread = nullptr;
    fileBeingAdded = juce::File();
    uuidBeingAdded.clear();

    if (forgetFileBeingAdded)
    {
        directory.cache.remove (uuid);
        return;
    }

    if (! tree.isValid())
        return;

    // Normally loadVT has set it already, before the tree left this thread;
    // only a subclass that built its tree some other way gets it here.
    if (! uuidSetByLoad)
        tree.setProperty (CacheUuidPropertyId, uuid, nullptr);

    updateEntryStructure (directory.id, tree);
    ensureInternalNameMatchesFileName (directory.id, tree, file.getFileNameWithoutExtension());
}
