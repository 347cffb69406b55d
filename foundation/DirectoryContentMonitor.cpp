#include "foundation/DirectoryContentMonitor.h"
#include "foundation/SignalStack.h"

#include "foundation/DebugLog.h"
#include "foundation/EntryName.h"
#include "foundation/FolderFileLister.h"
#include "foundation/SafeFileOperations.h"
#include "foundation/ValueTreeFile.h"
#include "foundation/ValueTreeHelpers.h"
#include "foundation/OutsideText.h"
#include "foundation/XmlTreeWriter.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <sys/stat.h>
#include <unordered_set>
#include <utility>

namespace
{
    void log (const juce::String& message)
    {
        DebugLog ("DirectoryContentMonitor", message);
    }

    // The entry's file, as its XmlElement would write it, in one pass.
    juce::MemoryBlock entryFileContent (const juce::ValueTree& entry)
    {
        return XmlTreeWriter::write (entry, DirectoryContentMonitor::CacheUuidPropertyId);
    }

    // The system's reason at the end of a failure's message.
    juce::String reasonOf (const juce::Result& result)
    {
        return result.getErrorMessage().fromLastOccurrenceOf (": ", false, false);
    }

    bool isMessageThread()
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager != nullptr && manager->isThisTheMessageThread();
    }
}

//==============================================================================
DirectoryContentMonitor::FileStamp DirectoryContentMonitor::FileStamp::of (const juce::File& file)
{
    FileStamp stamp;
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
    {
        stamp.exists = true;
        stamp.size = (juce::int64) info.st_size;
        stamp.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
        stamp.inode = (juce::uint64) info.st_ino;
    }

    return stamp;
}

bool DirectoryContentMonitor::FileStamp::operator== (const FileStamp& other) const
{
    return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs && inode == other.inode;
}

//==============================================================================
void DirectoryContentMonitor::FileNameCache::add (const juce::String& uuid, const juce::String& fileName)
{
    ordered.push_back ({ uuid, fileName, {} });
    byUuid[uuid] = std::prev (ordered.end());
    byFileName[fileName] = std::prev (ordered.end());
}

DirectoryContentMonitor::FileNameCacheEntry* DirectoryContentMonitor::FileNameCache::findFileName (const juce::String& fileName)
{
    const auto found = byFileName.find (fileName);
    return found != byFileName.end() ? &*found->second : nullptr;
}

void DirectoryContentMonitor::FileNameCache::markDeleteQueued (const juce::String& uuid)
{
    if (const auto found = byUuid.find (uuid); found != byUuid.end())
        found->second->deleteQueued = true;
}

void DirectoryContentMonitor::FileNameCache::setKnown (const juce::String& uuid, const FileStamp& stamp)
{
    if (const auto found = byUuid.find (uuid); found != byUuid.end())
        found->second->known = stamp;
}

const DirectoryContentMonitor::FileNameCacheEntry* DirectoryContentMonitor::FileNameCache::findUuid (const juce::String& uuid) const
{
    const auto found = byUuid.find (uuid);
    return found != byUuid.end() ? &*found->second : nullptr;
}

bool DirectoryContentMonitor::FileNameCache::containsFileName (const juce::String& fileName) const
{
    return byFileName.count (fileName) > 0;
}

bool DirectoryContentMonitor::FileNameCache::isFileNameTakenByOther (const juce::String& fileName, const juce::String& uuid) const
{
    const auto found = byFileName.find (fileName);
    return found != byFileName.end() && found->second->uuid != uuid;
}

void DirectoryContentMonitor::FileNameCache::rename (const juce::String& uuid, const juce::String& newFileName)
{
    const auto found = byUuid.find (uuid);

    if (found == byUuid.end())
        return;

    auto& entry = *found->second;

    if (const auto named = byFileName.find (entry.fileName); named != byFileName.end() && named->second == found->second)
        byFileName.erase (named);

    entry.fileName = newFileName;
    byFileName[newFileName] = found->second;
}

void DirectoryContentMonitor::FileNameCache::remove (const juce::String& uuid)
{
    const auto found = byUuid.find (uuid);

    if (found == byUuid.end())
        return;

    if (const auto named = byFileName.find (found->second->fileName); named != byFileName.end() && named->second == found->second)
        byFileName.erase (named);

    ordered.erase (found->second);
    byUuid.erase (found);
}

//==============================================================================
DirectoryContentMonitor::DirectoryContentMonitor (juce::String name, std::unique_ptr<FolderChangeNotifier> changeNotifier)
    : juce::Thread ("DirectoryContentMonitor-" + name),
      notifier (changeNotifier != nullptr ? std::move (changeNotifier) : FolderChangeNotifier::makeUnavailable())
{
    // The thread makes weak references to hand work to the message thread;
    // the shared part they point through is made here, before it runs.
    juce::WeakReference<DirectoryContentMonitor> made (this);
}

DirectoryContentMonitor::~DirectoryContentMonitor()
{
    stopMonitoring();

    // Saves and deletions asked for before shut-down still reach the disk.
    doQueuedFileOperations();
    flushPendingSaves();
    doQueuedFileOperations();
}

void DirectoryContentMonitor::stopMonitoring()
{
    stopScanning();
    stopThread (3000);
}

void DirectoryContentMonitor::stopScanning()
{
    pendingAppends.stopped = true;
    signalThreadShouldExit();
    notifier->wake();
    notify();
}

void DirectoryContentMonitor::appendEntryLater (juce::ValueTree parent, juce::ValueTree entry)
{
    postToMessageThread ([parent, entry]() mutable { parent.appendChild (entry, nullptr); });
}

void DirectoryContentMonitor::postToMessageThread (std::function<void()> work)
{
    const juce::ScopedLock sl (pendingAppends.lock);
    pendingAppends.entries.push_back (std::move (work));

    if (! std::exchange (pendingAppends.timing, true))
        appendTimer.startTimer (appendPeriodMs);
}

void DirectoryContentMonitor::AppendTimer::timerCallback()
{
    // A short turn: the rest waits for the next tick. A turn longer than the
    // timer thread's patience (300 ms) would have it post again at once, and
    // the loop would never get back to its other sources (the X server, the
    // quit signal) while the fill lasts.
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (;;)
    {
        std::function<void()> work;
        {
            const juce::ScopedLock sl (pending.lock);

            if (pending.entries.empty())
            {
                pending.timing = false;
                stopTimer();
                break;
            }

            work = std::move (pending.entries.front());
            pending.entries.pop_front();
        }

        if (! pending.stopped)
            work();

        if (juce::Time::getMillisecondCounterHiRes() - start >= appendTurnMs)
            break;
    }

    pending.taken.signal();
}

void DirectoryContentMonitor::waitForAppendsTaken()
{
    // Only the scan thread waits: a walk run on the message thread (a test's)
    // would wait for itself.
    if (juce::Thread::getCurrentThreadId() != getThreadId())
        return;

    while (! threadShouldExit())
    {
        {
            const juce::ScopedLock sl (pendingAppends.lock);

            if ((int) pendingAppends.entries.size() < maxAppendsInFlight)
                return;
        }

        pendingAppends.taken.wait (50.0);
    }
}

void DirectoryContentMonitor::requestWalk()
{
    walkRequested = true;
    notifier->wake();
}

void DirectoryContentMonitor::wakeForOperations()
{
    notifier->wake();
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

    // What an interrupted save of ours left behind, and only that.
    const auto removed = SafeFileOperations::removeLeftoverTemporaryFiles (folder, [&] (const juce::String& target)
    {
        return isDesiredFile (folder.getChildFile (target));
    });

    if (removed > 0)
        log ("Removed " + juce::String (removed) + " temporary file(s) of an interrupted save from " + folder.getFullPathName());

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
    const bool beingRead = addingThread.load() == juce::Thread::getCurrentThreadId() && file == fileBeingAdded;
    const auto before = FileStamp::of (file);

    const auto refuse = [&] (ReadProblem problem, const juce::String& reason, const FileStamp& stamp)
    {
        if (beingRead)
        {
            readProblem = problem;
            readProblemReason = reason;
            stampAtRead = stamp;
        }

        return juce::ValueTree();
    };

    // At the quit the file is left for the next start.
    if (beingRead && threadShouldExit())
        return refuse (ReadProblem::stopped, {}, {});

    // The scan logs its own files once, when it gives up on them for now.
    const auto tooLarge = "is larger than " + juce::String (OutsideText::maximumLibraryFileBytes / (1024 * 1024)) + " MB";

    if (before.size > OutsideText::maximumLibraryFileBytes)
    {
        if (! beingRead)
            log ("File \"" + file.getFullPathName() + "\" is not read: it " + tooLarge + ", past the limit of a library file");

        return refuse (ReadProblem::overLimit, tooLarge, before);
    }

    juce::MemoryBlock bytes;
    bool overSize = false;
    const auto read = SafeFileOperations::readFileWithin (file, OutsideText::maximumLibraryFileBytes, bytes, overSize);

    if (beingRead && threadShouldExit())
    {
        readProblem = ReadProblem::stopped;
        return {};
    }

    if (read.failed())
    {
        // Grown past the limit since it was looked at: it has not settled.
        if (overSize)
            return refuse (ReadProblem::cutShort, "changed while it was read", {});

        if (! beingRead)
            log ("Cannot read \"" + file.getFullPathName() + "\": " + reasonOf (read));

        return refuse (ReadProblem::unreadable, reasonOf (read), before);
    }

    // Changed while it was read: it has not settled after all.
    if (beingRead && FileStamp::of (file) != before)
        return refuse (ReadProblem::cutShort, "changed while it was read", {});

    bool cutShort = false;
    juce::String limitPassed;
    auto tree = OutsideText::parseTreeText (static_cast<const char*> (bytes.getData()), bytes.getSize() - 1,
                                            &cutShort, &limitPassed);

    if (! tree.isValid())
    {
        if (limitPassed.isNotEmpty())
        {
            if (! beingRead)
                log ("File \"" + file.getFullPathName() + "\" is not read: it holds " + limitPassed
                     + ", past the limit of a library file");

            return refuse (ReadProblem::overLimit, "holds " + limitPassed, before);
        }

        if (! cutShort)
            log ("File \"" + file.getFullPathName() + "\" is corrupted and cannot be read!");
        else if (! beingRead)
            log ("File \"" + file.getFullPathName() + "\" ends before its document does");

        return refuse (cutShort ? ReadProblem::cutShort : ReadProblem::notAnEntry, cutShort ? "cut short" : "corrupted", before);
    }

    if (beingRead)
    {
        stampAtRead = before;

        // A file being added by the scan gets its uuid before the subclass
        // can hand the tree to the message thread, so the tree is never
        // written from two threads.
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
        if (loaded.isValid() && addingThread.load() == juce::Thread::getCurrentThreadId() && file == fileBeingAdded)
            readProblem = ReadProblem::notAnEntry;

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

    const auto extension = juce::File::createFileWithoutCheckingPath (fileName).getFileExtension();
    const auto base = fileName.dropLastCharacters (extension.length());
    auto plain = fileName;

    if (! SafeFileOperations::isPlainFileName (fileName) || base.trim().isEmpty())
        plain = SafeFileOperations::toPlainFileName (base, "Untitled") + extension;

    const auto uuid = juce::Uuid().toString();

    // The name joins the cache and its first save joins the queue under one
    // lock: a removal pass in between would take the entry for one whose
    // file was deleted.
    const juce::ScopedLock sl (directory->lock);

    // Two entries never share a file, and a file already on disk is never
    // written over: the entry takes the next free name.
    const auto chosen = freeFileName (*directory, plain);

    if (chosen.isEmpty())
    {
        log ("Refused to create an entry file named \"" + fileName + "\" in \""
             + directory->folder.getFullPathName() + "\": no free name");
        return false;
    }

    if (chosen != fileName)
    {
        log ("A new entry file is named \"" + chosen + "\": \"" + fileName
             + "\" is not a plain file name or is taken");
        setEntryName (id, entry, chosen.dropLastCharacters (extension.length()));
    }

    directory->cache.add (uuid, chosen);
    entry.setProperty (CacheUuidPropertyId, uuid, nullptr);
    return saveVT (id, entry, "");
}

bool DirectoryContentMonitor::isFileNameTaken (MonitorDirectory& directory, const juce::String& fileName) const
{
    // A file whose deletion is queued goes before anything queued later
    // is written: its name is free already.
    if (const auto* cached = directory.cache.findFileName (fileName))
        return ! cached->deleteQueued;

    struct stat info;
    return ::lstat (directory.folder.getChildFile (fileName).getFullPathName().toRawUTF8(), &info) == 0;
}

juce::String DirectoryContentMonitor::freeFileName (MonitorDirectory& directory, const juce::String& fileName) const
{
    const auto extension = juce::File::createFileWithoutCheckingPath (fileName).getFileExtension();
    const auto base = fileName.dropLastCharacters (extension.length());
    auto& self = *const_cast<DirectoryContentMonitor*> (this);
    const auto maxLength = juce::jmax (self.getMaxNameLength(), base.length());
    const auto maxBytes = juce::jmax (self.getMaxNameBytes(), (int) base.getNumBytesAsUTF8());

    const auto name = getNextAvailableName (base, maxLength, [&] (juce::String candidate)
    {
        return isFileNameTaken (directory, candidate + extension);
    }, maxBytes);

    return name.isEmpty() ? juce::String() : name + extension;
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

    // The entry is taking its file's content: nothing to write back.
    if (uuid == uuidTakingFileContent && isMessageThread())
        return true;

    if (! isMessageThread())
    {
        // The scan thread still owns a tree it has just read: its bytes are
        // made here, at once.
        queueSave (id, uuid, entryFileContent (entry), newFileName, {});
        return true;
    }

    // On the message thread a burst of changes (a merge, a load) is written
    // once: the bytes are made after the current turn of the loop.
    const juce::ScopedLock ql (queueLock);
    auto& pending = pendingSaves[uuid];
    pending.folderId = id;
    pending.entry = entry;

    // A plain save after a rename must not undo the rename.
    if (newFileName.isNotEmpty())
        pending.newFileName = newFileName;

    saveFlusher.triggerAsyncUpdate();
    return true;
}

void DirectoryContentMonitor::flushPendingSaves()
{
    std::map<juce::String, PendingSave> toWrite;

    {
        const juce::ScopedLock ql (queueLock);
        toWrite.swap (pendingSaves);
    }

    for (auto& [uuid, pending] : toWrite)
    {
        // Deleted (or given another uuid) since the save was asked for.
        if (pending.entry[CacheUuidPropertyId].toString() != uuid)
            continue;

        queueSave (pending.folderId, uuid, entryFileContent (pending.entry), pending.newFileName, pending.entry);
    }
}

void DirectoryContentMonitor::queueSave (int id, const juce::String& uuid, juce::MemoryBlock content,
                                         const juce::String& newFileName, juce::ValueTree entry)
{
    const juce::ScopedLock ql (queueLock);

    for (auto& operation : operationQueue)
    {
        if (operation.type == FileOperation::save && operation.uuid == uuid)
        {
            operation.folderId = id;
            operation.content = std::move (content);

            if (newFileName.isNotEmpty())
                operation.newFileName = newFileName;

            if (entry.isValid())
                operation.entry = entry;

            setSaveFunction (operation);
            return;
        }
    }

    FileOperation operation;
    operation.uuid = uuid;
    operation.type = FileOperation::save;
    operation.folderId = id;
    operation.content = std::move (content);
    operation.newFileName = newFileName;
    operation.entry = entry;
    setSaveFunction (operation);
    operationQueue.push_back (std::move (operation));
    wakeForOperations();
}

void DirectoryContentMonitor::dropQueuedSaves (const juce::String& uuid, const juce::String& why)
{
    bool dropped = false;

    {
        const juce::ScopedLock ql (queueLock);
        dropped = pendingSaves.erase (uuid) > 0;

        for (auto it = operationQueue.begin(); it != operationQueue.end();)
        {
            if (it->type == FileOperation::save && it->uuid == uuid)
            {
                it = operationQueue.erase (it);
                dropped = true;
            }
            else
            {
                ++it;
            }
        }
    }

    if (dropped)
        log ("Dropped a change that would have written over " + why);
}

void DirectoryContentMonitor::setSaveFunction (FileOperation& operation)
{
    // The tree handle stays in the operation for the message thread; the
    // work itself only reads the bytes and names.
    operation.function = [this, folderId = operation.folderId, uuid = operation.uuid,
                          content = operation.content, newFileName = operation.newFileName,
                          entry = operation.entry]
    {
        FileOperation save;
        save.folderId = folderId;
        save.uuid = uuid;
        save.content = content;
        save.newFileName = newFileName;
        save.entry = entry;
        runSave (save);
    };
}

void DirectoryContentMonitor::queueDeleteFile (int id, juce::ValueTree entry)
{
    if (! entry.hasProperty (CacheUuidPropertyId))
        return;

    // Saves asked for before the deletion still come first.
    if (isMessageThread())
        flushPendingSaves();

    auto* directory = findDirectory (id);

    if (directory == nullptr)
        return;

    const auto uuid = entry[CacheUuidPropertyId].toString();
    const juce::ScopedLock sl (directory->lock);

    if (directory->cache.findUuid (uuid) == nullptr)
        return;

    directory->cache.markDeleteQueued (uuid);

    FileOperation operation;
    operation.uuid = uuid;
    operation.type = FileOperation::remove;
    operation.folderId = id;

    // The file is looked up when the deletion runs, so a rename queued
    // before it is followed.
    operation.function = [this, uuid] { runDelete (uuid); };

    const juce::ScopedLock ql (queueLock);
    operationQueue.push_back (std::move (operation));
    wakeForOperations();
}

void DirectoryContentMonitor::doQueuedFileOperations()
{
    if (isMessageThread())
        flushPendingSaves();

    const juce::ScopedLock ol (operationLock);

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

void DirectoryContentMonitor::runSave (const FileOperation& save)
{
    auto* directory = findDirectory (save.folderId);

    if (directory == nullptr)
        return;

    const juce::ScopedLock sl (directory->lock);
    const auto* cached = directory->cache.findUuid (save.uuid);

    if (cached == nullptr)
        return;

    auto fileName = cached->fileName;
    auto file = directory->folder.getChildFile (fileName);
    const auto name = file.getFileNameWithoutExtension();

    // A folder that went (removed by hand, or by a sync tool) is made again.
    if (! directory->folder.isDirectory())
    {
        if (const auto made = directory->folder.createDirectory(); made.failed() || ! directory->folder.isDirectory())
        {
            const auto reason = made.failed() ? made.getErrorMessage() : juce::String ("it is not a folder");
            log ("Failed to make the folder \"" + directory->folder.getFullPathName() + "\" again: " + reason);
            tellSaveProblem (*directory, "The folder \"" + directory->folder.getFullPathName()
                                             + "\" is gone and could not be made again (" + reason + "). "
                                             + "What you change there is kept only until the application quits.");
            noteUnsaved (save.uuid, name, true);
            return;
        }

        log ("Made the folder \"" + directory->folder.getFullPathName() + "\" again");
    }

    const auto onDisk = FileStamp::of (file);

    if (cached->known.exists && onDisk != cached->known)
    {
        // Changed or deleted outside since this program last read or wrote
        // it: the file wins, and the next pass reads it again.
        log ("Dropped a change of \"" + name + "\": its file \"" + file.getFullPathName()
             + "\" changed on disk since it was last read or written");
        noteUnsaved (save.uuid, name, false);
        return;
    }

    if (! cached->known.exists && onDisk.exists)
    {
        // A file of that name came in after the entry was made: it stays,
        // and the entry moves to a free name.
        const auto free = freeFileName (*directory, fileName);

        if (free.isEmpty())
        {
            log ("Failed to save \"" + name + "\": its file name is taken and no other is free");
            noteUnsaved (save.uuid, name, true);
            return;
        }

        log ("\"" + file.getFullPathName() + "\" appeared before the new entry was saved: the entry is saved as \"" + free + "\"");
        directory->cache.rename (save.uuid, free);
        fileName = free;
        file = directory->folder.getChildFile (fileName);
        setEntryNameLater (save.folderId, save.entry, fileName);
    }

    const auto written = SafeFileOperations::replaceFileContent (file, save.content.getData(), save.content.getSize());

    if (written.failed())
    {
        log ("Failed to save an entry: " + written.getErrorMessage());
        tellSaveProblem (*directory, "Changes could not be saved in the folder \"" + directory->folder.getFullPathName()
                                         + "\": " + reasonOf (written) + ". Saving is tried again at the next change.");
        noteUnsaved (save.uuid, name, true);
        return;
    }

    directory->cache.setKnown (save.uuid, FileStamp::of (file));
    directory->problemTold = false;
    noteUnsaved (save.uuid, name, false);

    if (save.newFileName.isEmpty() || save.newFileName == fileName)
        return;

    const auto target = directory->folder.getChildFile (save.newFileName);
    juce::String refusal;

    if (directory->cache.isFileNameTakenByOther (save.newFileName, save.uuid))
        refusal = "the name belongs to another entry";
    else if (const auto moved = SafeFileOperations::moveWithoutReplacing (file, target); moved.failed())
        refusal = moved.getErrorMessage();

    if (refusal.isNotEmpty())
    {
        // The entry keeps the file it still has, and the name with it.
        log ("Refused to rename \"" + file.getFullPathName() + "\" to \"" + target.getFullPathName() + "\": " + refusal);
        setEntryNameLater (save.folderId, save.entry, fileName);
        return;
    }

    directory->cache.rename (save.uuid, save.newFileName);
    directory->cache.setKnown (save.uuid, FileStamp::of (target));
}

void DirectoryContentMonitor::setEntryNameLater (int id, juce::ValueTree entry, const juce::String& fileName)
{
    if (! entry.isValid())
        return;

    const auto name = juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension();

    postToMessageThread ([weak = juce::WeakReference<DirectoryContentMonitor> (this), id, entry, name]
    {
        if (weak != nullptr)
            weak->setEntryName (id, entry, name);
    });
}

void DirectoryContentMonitor::tellSaveProblem (MonitorDirectory& directory, const juce::String& message)
{
    if (directory.problemTold)
        return;

    directory.problemTold = true;

    postToMessageThread ([weak = juce::WeakReference<DirectoryContentMonitor> (this), message]
    {
        if (weak != nullptr && weak->onSaveProblem)
            weak->onSaveProblem (message);
    });
}

void DirectoryContentMonitor::noteUnsaved (const juce::String& uuid, const juce::String& name, bool unsaved)
{
    const juce::ScopedLock ul (unsavedLock);

    if (unsaved)
        unsavedEntries[uuid] = name;
    else
        unsavedEntries.erase (uuid);
}

juce::StringArray DirectoryContentMonitor::getUnsavedEntryNames() const
{
    const juce::ScopedLock ul (unsavedLock);
    juce::StringArray names;

    for (const auto& [uuid, name] : unsavedEntries)
        names.add (name);

    return names;
}

void DirectoryContentMonitor::takeFileContentLater (int id, juce::ValueTree parent, juce::ValueTree loaded,
                                                    const juce::Identifier& nameId, const juce::File& file, bool changed)
{
    // The file name wins over a stored name, as at the first reading.
    if (loaded[nameId].toString() != file.getFileNameWithoutExtension())
    {
        loaded.setProperty (nameId, file.getFileNameWithoutExtension(), nullptr);
        changed = true;
    }

    if (changed)
    {
        // The save takes the file for the one just read, not for one that
        // changed on disk since.
        if (reloading && addingThread.load() == juce::Thread::getCurrentThreadId() && stampAtRead.exists)
            if (auto* directory = findDirectory (id))
            {
                const juce::ScopedLock sl (directory->lock);
                directory->cache.setKnown (uuidBeingAdded, stampAtRead);
            }

        saveVT (id, loaded, {});
    }

    postToMessageThread ([weak = juce::WeakReference<DirectoryContentMonitor> (this), parent, loaded]
    {
        if (weak == nullptr)
            return;

        const auto uuid = loaded[CacheUuidPropertyId].toString();
        auto entry = parent.getChildWithProperty (CacheUuidPropertyId, uuid);

        if (! entry.isValid())
            return;

        weak->uuidTakingFileContent = uuid;
        entry.copyPropertiesAndChildrenFrom (loaded, nullptr);
        weak->uuidTakingFileContent.clear();
    });
}

void DirectoryContentMonitor::runDelete (const juce::String& uuid)
{
    for (auto* directory : folders)
    {
        const juce::ScopedLock sl (directory->lock);

        if (const auto* cached = directory->cache.findUuid (uuid))
        {
            // A new entry may have taken the name meanwhile; once its file
            // is written, that file is its own.
            const auto* holder = directory->cache.findFileName (cached->fileName);

            if (holder != nullptr && holder->uuid != uuid && holder->known.exists)
            {
                log ("Left \"" + cached->fileName + "\" in place: it belongs to a newer entry of that name");
            }
            else if (const auto deleted = SafeFileOperations::deleteFile (directory->folder.getChildFile (cached->fileName));
                     deleted.failed())
            {
                log ("Failed to delete an entry: " + deleted.getErrorMessage());
            }

            directory->cache.remove (uuid);
            noteUnsaved (uuid, {}, false);
            return;
        }
    }
}

bool DirectoryContentMonitor::isSaveQueued (const juce::String& uuid)
{
    const juce::ScopedLock ql (queueLock);

    if (pendingSaves.count (uuid) > 0)
        return true;

    for (const auto& operation : operationQueue)
        if (operation.type == FileOperation::save && operation.uuid == uuid)
            return true;

    return false;
}

void DirectoryContentMonitor::setAsideUnreadableFile (const juce::File& file)
{
    if (addingThread.load() != juce::Thread::getCurrentThreadId() || file != fileBeingAdded)
        return;

    // A known entry's file is the user's to mend; one that could not be read
    // or is cut short may be fine later, and one past a limit is left as it
    // is (it may be fine for some other program).
    if (reloading || readProblem == ReadProblem::unreadable || readProblem == ReadProblem::cutShort
        || readProblem == ReadProblem::overLimit || readProblem == ReadProblem::stopped)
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
    FolderChangeNotifier::Changes changes;
    double passMs = -1.0e9;

    while (! threadShouldExit())
    {
        if (! runPass (changes))
            return;

        changes = {};
        passMs = juce::Time::getMillisecondCounterHiRes();
        notifier->wait (msUntilNextWork(), changes);

        // A writer at work (a copy of many files) is followed ten times a
        // second, not at every write.
        const auto sincePass = juce::Time::getMillisecondCounterHiRes() - passMs;

        if (! changes.isEmpty() && sincePass < 100.0 && ! threadShouldExit())
        {
            wait ((int) (100.0 - sincePass) + 1);
            notifier->wait (0, changes);
        }
    }
}

bool DirectoryContentMonitor::runPass (FolderChangeNotifier::Changes& changes)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (walkRequested.exchange (false))
        for (auto* directory : folders)
            directory->nextWalkMs = juce::jmin (directory->nextWalkMs, directory->walkedMs + 1000.0);

    // A pass that walks carries out the queued operations first, as every
    // pass did; between walks they go at most once a second.
    bool walking = changes.overflowed || ! changes.lostFolders.empty();

    for (auto* directory : folders)
        walking = walking || now >= directory->nextWalkMs;

    if (walking || now - operationsRanMs >= 1000.0)
    {
        bool queued = false;
        {
            const juce::ScopedLock ql (queueLock);
            queued = ! operationQueue.empty();
        }

        if (queued)
        {
            doQueuedFileOperations();
            operationsRanMs = now;
        }
    }

    for (auto* directory : folders)
    {
        if (threadShouldExit())
            return false;

        const auto at = juce::Time::getMillisecondCounterHiRes();
        const bool lost = changes.lostFolders.count (directory->id) > 0;

        if (lost)
            directory->watched = false;

        if (changes.overflowed || lost || at >= directory->nextWalkMs)
        {
            // Watched before the walk, so nothing changes unseen in between.
            if (! directory->watched)
                directory->watched = notifier->watch (directory->id, directory->folder);

            if (! scanDirectory (*directory))
                return false;

            const auto walked = juce::Time::getMillisecondCounterHiRes();
            directory->walkedMs = walked;
            directory->nextWalkMs = walked + (directory->watched ? fullWalkSeconds : 1.0) * 1000.0;
            directory->nextRecheckMs = walked + 1000.0;

            noteFirstScan();
            continue;
        }

        std::set<juce::String> names;

        if (auto found = changes.names.find (directory->id); found != changes.names.end())
            names.swap (found->second);

        // Files still settling (or that could not be read) are looked at
        // again once a second, as a walk would.
        if (at >= directory->nextRecheckMs)
        {
            for (auto& name : namesStillSettling (*directory))
                names.insert (name);

            directory->nextRecheckMs = at + 1000.0;
        }

        if (! names.empty() && ! checkFiles (*directory, names))
            return false;
    }

    return true;
}

int DirectoryContentMonitor::msUntilNextWork() const
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    auto next = now + fullWalkSeconds * 1000.0;

    for (auto* directory : folders)
    {
        next = juce::jmin (next, directory->nextWalkMs);

        if (! directory->sightings.empty() || ! directory->refusals.empty())
            if (! const_cast<DirectoryContentMonitor*> (this)->namesStillSettling (*directory).empty())
                next = juce::jmin (next, juce::jmax (directory->nextRecheckMs, now + 100.0));
    }

    {
        const juce::ScopedLock ql (queueLock);

        if (! operationQueue.empty())
            next = juce::jmin (next, operationsRanMs + 1000.0);
    }

    return (int) juce::jlimit (0.0, fullWalkSeconds * 1000.0, std::ceil (next - now));
}

std::set<juce::String> DirectoryContentMonitor::namesStillSettling (MonitorDirectory& directory)
{
    std::set<juce::String> names;

    for (const auto& [name, sighting] : directory.sightings)
    {
        // Read and refused as it is now: looked at again when it changes.
        const auto refused = directory.refusals.find (name);

        if (refused == directory.refusals.end() || refused->second.stamp != sighting.stamp
            || refused->second.reason == "unreadable")
            names.insert (name);
    }

    for (const auto& [name, refusal] : directory.refusals)
        if (refusal.reason == "unreadable")
            names.insert (name);

    return names;
}

bool DirectoryContentMonitor::scanDirectories()
{
    for (auto* directory : folders)
    {
        if (! scanDirectory (*directory))
            return false;

        noteFirstScan();
    }

    return true;
}

void DirectoryContentMonitor::noteFirstScan()
{
    if (firstScanDone)
        return;

    firstScanDone = true;

    // A copy, so a monitor destroyed before the message is handled leaves
    // nothing dangling.
    if (auto callback = onFirstScanComplete)
        postToMessageThread (std::move (callback));
}

DirectoryContentMonitor::Look DirectoryContentMonitor::lookAtFile (MonitorDirectory& directory, const juce::String& name,
                                                                   std::unordered_set<juce::String>& listed)
{
    if (threadShouldExit())
        return Look::exit;

    ++filesLookedAt;

    // Told by the scan; through getChildFile it would be a file elsewhere.
    if (SafeFileOperations::startsAtAHomeFolder (name))
        return Look::skipped;

    auto file = directory.folder.getChildFile (name);

    if (! isDesiredFile (file))
        return Look::skipped;

    // A name is mended only once the file has settled: a writer still at
    // it keeps the name it chose until it is done.
    if (! nameFits (file.getFileNameWithoutExtension())
        && ! hasSettled (directory, name, FileStamp::of (file)))
    {
        listed.insert (name);
        return Look::skipped;
    }

    if (! repairName (file))
        return Look::skipped;

    // The cache is looked at under the lock; the file is read without it,
    // so the library's own changes never wait for a reading.
    const auto fileName = file.getFileName();
    listed.insert (fileName);
    const auto stamp = FileStamp::of (file);
    juce::String knownUuid, newUuid;

    {
        const juce::ScopedLock sl (directory.lock);

        if (auto* cached = directory.cache.findFileName (fileName))
        {
            // Not yet written by its first save, or as last read or
            // written: nothing to do.
            if (! cached->known.exists || stamp == cached->known)
            {
                directory.sightings.erase (fileName);
                return Look::known;
            }

            knownUuid = cached->uuid;
        }
    }

    if (! hasSettled (directory, fileName, stamp) || isRefused (directory, fileName, stamp))
        return Look::known;

    if (knownUuid.isNotEmpty())
    {
        reloadChangedFile (directory, knownUuid, file);
    }
    else
    {
        // The name is claimed before the file is read: no new entry takes
        // it meanwhile.
        newUuid = juce::Uuid().toString();
        const juce::ScopedLock sl (directory.lock);

        if (directory.cache.containsFileName (fileName))
            return Look::known;

        directory.cache.add (newUuid, fileName);
    }

    if (newUuid.isNotEmpty())
        addNewFile (directory, newUuid, file);

    if (threadShouldExit())
        return Look::exit;

    // The pause paces the files that are read; one already known costs a
    // look-up only, so a pass over a settled folder is quick.
    juce::Thread::sleep (1);
    waitForAppendsTaken();
    return Look::read;
}

bool DirectoryContentMonitor::removeIfGone (MonitorDirectory& directory, const FileNameCacheEntry& cached)
{
    const auto file = directory.folder.getChildFile (cached.fileName);

    if (file.existsAsFile())
        return false;

    // An entry whose first save is still to come (or could not be made) has
    // had no file to lose.
    if (! cached.known.exists || isSaveQueued (cached.uuid))
        return false;

    removeEntry (directory.id, file.getFileNameWithoutExtension(), cached.uuid);
    return true;
}

bool DirectoryContentMonitor::checkFiles (MonitorDirectory& directory, const std::set<juce::String>& names)
{
    std::unordered_set<juce::String> listed;

    for (const auto& name : names)
    {
        if (threadShouldExit())
            return false;

        if (SafeFileOperations::startsAtAHomeFolder (name))
            continue;

        if (FileStamp::of (directory.folder.getChildFile (name)).exists)
        {
            if (lookAtFile (directory, name, listed) == Look::exit)
                return false;

            continue;
        }

        ++filesLookedAt;
        directory.sightings.erase (name);
        directory.refusals.erase (name);

        const juce::ScopedLock sl (directory.lock);

        if (const auto* cached = directory.cache.findFileName (name))
        {
            const auto gone = *cached;

            if (removeIfGone (directory, gone))
            {
                directory.cache.remove (gone.uuid);
                noteUnsaved (gone.uuid, {}, false);
            }
        }
    }

    return true;
}

bool DirectoryContentMonitor::scanDirectory (MonitorDirectory& directory)
{
    std::vector<std::string> unreadable;
    const auto names = FolderFileLister::listFileNames (directory.folder, &unreadable);
    for (const auto& name : names)
        if (SafeFileOperations::startsAtAHomeFolder (name))
            unreadable.emplace_back (name.toStdString());
    noteUnreadableNames (directory, unreadable);
    std::unordered_set<juce::String> listed;
    listed.reserve ((size_t) names.size());

    for (const auto& name : names)
        if (lookAtFile (directory, name, listed) == Look::exit)
            return false;

    const juce::ScopedLock sl (directory.lock);
    juce::StringArray gone;

    for (auto it = directory.sightings.begin(); it != directory.sightings.end();)
        it = listed.count (it->first) > 0 ? std::next (it) : directory.sightings.erase (it);

    for (auto it = directory.refusals.begin(); it != directory.refusals.end();)
        it = listed.count (it->first) > 0 ? std::next (it) : directory.refusals.erase (it);

    for (const auto& cached : directory.cache.entries())
    {
        if (threadShouldExit())
            break;

        // The listing is checked first; the disk is asked only about names
        // it did not show.
        if (listed.count (cached.fileName) > 0)
            continue;

        if (removeIfGone (directory, cached))
            gone.add (cached.uuid);
    }

    for (const auto& uuid : gone)
    {
        directory.cache.remove (uuid);
        noteUnsaved (uuid, {}, false);
    }

    return true;
}

void DirectoryContentMonitor::noteUnreadableNames (MonitorDirectory& directory, const std::vector<std::string>& names)
{
    // Told once while the file is there; a name that comes back is told again.
    std::set<std::string> now (names.begin(), names.end());

    for (const auto& name : now)
    {
        if (directory.unreadableNames.count (name) > 0)
            continue;

        const auto printable = FolderFileLister::printableName (name);
        // Not through getChildFile, which reads a name that starts with "~"
        // as a home folder's path.
        const juce::File file (directory.folder.getFullPathName() + "/" + printable);

        if (! isDesiredFile (file))
            continue;

        if (SafeFileOperations::startsAtAHomeFolder (printable))
            log ("Skipped \"" + file.getFullPathName() + "\": a name that starts with \"~\" is read as a home folder's path; it is read once renamed");
        else
            log ("Skipped \"" + file.getFullPathName()
                 + "\": its name is not valid UTF-8 (such bytes are shown as \\xNN); it is read once renamed");
    }

    directory.unreadableNames.swap (now);
}

bool DirectoryContentMonitor::hasSettled (MonitorDirectory& directory, const juce::String& fileName, const FileStamp& stamp)
{
    if (! stamp.exists)
        return false;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    auto& sighting = directory.sightings[fileName];

    if (sighting.stamp != stamp)
        sighting = { stamp, now };

    // Unchanged since its time on disk, or since this thread first saw it so
    // (a time in the future, a clock that went back).
    const auto ageMs = (double) (juce::Time::currentTimeMillis() - stamp.modifiedNs / 1000000);
    const auto settleMs = fileSettleSeconds * 1000.0;
    return ageMs >= settleMs || now - sighting.since >= settleMs;
}

bool DirectoryContentMonitor::isRefused (MonitorDirectory& directory, const juce::String& fileName, const FileStamp& stamp)
{
    const auto found = directory.refusals.find (fileName);

    if (found == directory.refusals.end())
        return false;

    // A file that could not be read is tried on every pass; one that was
    // read but held no whole entry, only once it changes.
    return found->second.stamp == stamp && found->second.reason != "unreadable";
}

void DirectoryContentMonitor::beginReading (const juce::File& file, const juce::String& uuid)
{
    fileBeingAdded = file;
    uuidBeingAdded = uuid;
    uuidSetByLoad = false;
    forgetFileBeingAdded = false;
    readProblem = ReadProblem::none;
    readProblemReason.clear();
    stampAtRead = {};
    addingThread = juce::Thread::getCurrentThreadId();
}

void DirectoryContentMonitor::endReading()
{
    addingThread = nullptr;
    fileBeingAdded = juce::File();
    uuidBeingAdded.clear();
    reloading = false;
}

void DirectoryContentMonitor::noteRefusal (MonitorDirectory& directory, const juce::File& file)
{
    const auto fileName = file.getFileName();
    const auto reason = readProblem == ReadProblem::unreadable ? juce::String ("unreadable") : readProblemReason;
    auto& refusal = directory.refusals[fileName];
    const bool news = refusal.stamp != stampAtRead || refusal.reason != reason;
    refusal = { stampAtRead, reason };

    if (! news)
        return;

    if (readProblem == ReadProblem::unreadable)
        log ("Cannot read \"" + file.getFullPathName() + "\": " + readProblemReason + "; it is tried again on later passes");
    else if (readProblem == ReadProblem::overLimit)
        log ("File \"" + file.getFullPathName() + "\" is not read: it " + readProblemReason
             + ", past the limit of a library file; it is read again when it changes");
    else if (readProblem == ReadProblem::cutShort && stampAtRead.exists)
        log ("File \"" + file.getFullPathName() + "\" ends before its document does; it is read again when it changes");
}

void DirectoryContentMonitor::addNewFile (MonitorDirectory& directory, const juce::String& uuid, const juce::File& file)
{
    beginReading (file, uuid);
    auto tree = addEntry (directory.id, file);
    const auto problem = readProblem;
    const auto stamp = stampAtRead;
    endReading();

    if (problem == ReadProblem::stopped)
    {
        const juce::ScopedLock sl (directory.lock);
        directory.cache.remove (uuid);
        return;
    }

    if (problem == ReadProblem::unreadable || problem == ReadProblem::cutShort || problem == ReadProblem::overLimit)
    {
        // Left where it is, and not cached: no entry claims its name, and a
        // new entry never writes over it (createVT looks at the disk too).
        {
            const juce::ScopedLock sl (directory.lock);
            directory.cache.remove (uuid);
        }

        readProblem = problem;
        stampAtRead = stamp;
        noteRefusal (directory, file);
        return;
    }

    directory.refusals.erase (file.getFileName());
    directory.sightings.erase (file.getFileName());

    {
        const juce::ScopedLock sl (directory.lock);

        if (forgetFileBeingAdded)
        {
            directory.cache.remove (uuid);
            return;
        }

        // Before the hooks below queue a save: the save takes the file for
        // the one it read.
        directory.cache.setKnown (uuid, stamp.exists ? stamp : FileStamp::of (file));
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

void DirectoryContentMonitor::reloadChangedFile (MonitorDirectory& directory, const juce::String& uuid, const juce::File& file)
{
    // Whatever was to be written over it goes: the file wins.
    dropQueuedSaves (uuid, "\"" + file.getFullPathName() + "\", which changed on disk");

    beginReading (file, uuid);
    reloading = true;
    reloadEntry (directory.id, file);
    const auto problem = readProblem;
    const auto stamp = stampAtRead;
    const bool taken = uuidSetByLoad && problem == ReadProblem::none;
    endReading();

    if (problem == ReadProblem::stopped)
        return;

    if (! taken)
    {
        // The entry stays as it is, and so does the file: saves of the entry
        // are dropped until the file reads again.
        readProblem = problem == ReadProblem::none ? ReadProblem::notAnEntry : problem;
        readProblemReason = problem == ReadProblem::none ? juce::String ("holds no entry") : readProblemReason;
        stampAtRead = stamp.exists ? stamp : FileStamp::of (file);
        noteRefusal (directory, file);

        if (readProblem == ReadProblem::notAnEntry)
            log ("The changed file \"" + file.getFullPathName() + "\" holds no entry that can be read; it is left as it is");

        return;
    }

    directory.refusals.erase (file.getFileName());
    directory.sightings.erase (file.getFileName());

    {
        const juce::ScopedLock sl (directory.lock);
        directory.cache.setKnown (uuid, stamp);
    }

    log ("Read \"" + file.getFullPathName() + "\" again: it changed on disk");
}

bool DirectoryContentMonitor::nameFits (const juce::String& nameWithoutExtension)
{
    return EntryName::fits (nameWithoutExtension, getMaxNameLength(), getMaxNameBytes());
}

bool DirectoryContentMonitor::repairName (juce::File& file)
{
    const auto base = file.getFileNameWithoutExtension();

    if (nameFits (base))
        return true;

    const auto maxLength = getMaxNameLength();
    const auto maxBytes = getMaxNameBytes();
    const auto extension = file.getFileExtension();
    const auto folder = file.getParentDirectory();

    // A name of blanks only has nothing left once cut.
    auto shortened = EntryName::cut (base, maxLength, maxBytes);
    if (shortened.isEmpty())
        shortened = EntryName::cut ("Untitled", maxLength, maxBytes);

    auto candidate = shortened;

    if (folder.getChildFile (candidate + extension).exists())
    {
        bool freeNameFound = false;

        for (int n = 0; n <= 9998 && ! freeNameFound; ++n)
        {
            const auto suffix = " " + juce::String (n);
            candidate = (EntryName::cut (shortened, maxLength - suffix.length(), maxBytes - suffix.length()) + suffix).trimStart();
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
