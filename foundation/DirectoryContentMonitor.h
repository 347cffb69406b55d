#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <set>
#include <unordered_map>

// Keeps a set of folders in step with a library of entry trees, one XML file
// per entry, from a background thread. Once a second the thread carries out
// the saves and deletions the library has queued, then walks every folder:
// it shortens file names that are too long, reports files that appeared or
// disappeared, and remembers which entry lives in which file. Entries are
// known by a random "cacheUuid" that lives only in memory, never in a file.
//
// A subclass decides which files are entries and how an entry is added,
// removed, upgraded and named. It adds its folders, then starts the thread,
// and stops it (stopMonitoring) first thing in its own destructor, since the
// thread calls its overrides.
class DirectoryContentMonitor : protected juce::Thread
{
public:
    explicit DirectoryContentMonitor (juce::String name);

    // Stops the thread, then carries out every operation still queued.
    ~DirectoryContentMonitor() override;

    // Called once, on the message thread, after the first folder's first pass.
    std::function<void()> onFirstScanComplete;

    bool addDirectoryToMonitor (juce::File folder, int id);

    juce::ValueTree loadVT (juce::File file);

    // For addEntry: the file's tree of `type` (its root, or else the root's
    // first child of that type, taken out of the document with the uuid the
    // document was given). A file without one is set aside
    // (setAsideUnreadableFile) and an invalid tree returned.
    juce::ValueTree loadEntryOfType (juce::File file, const juce::Identifier& type);

    // Message-thread calls that register an entry and queue work for the
    // thread. File names include the extension and must name a file inside
    // the folder.
    bool createVT (int id, juce::ValueTree entry, juce::String fileName);
    bool saveVT (int id, juce::ValueTree entry, juce::String newFileName);
    void queueDeleteFile (int id, juce::ValueTree entry);

    void doQueuedFileOperations();

    // The entry's uuid, held in its tree while the program runs.
    inline static const juce::Identifier CacheUuidPropertyId { "cacheUuid" };

    // Folder name of the debug-log archive; the monitor itself never uses it.
    static constexpr const char* DebugBackupFolder = "debugBackupFiles";

    struct FileOperation
    {
        enum Type { save = 0, remove = 1 };

        juce::String uuid;
        int type = save;
        std::function<void()> function;

        // What a save writes, kept so a later save can be merged into it.
        int folderId = 0;
        juce::MemoryBlock content;
        juce::String newFileName;
    };

protected:
    void run() override;

    virtual bool isDesiredFile (juce::File file) = 0;
    virtual juce::ValueTree addEntry (int id, juce::File file) = 0;
    virtual void removeEntry (int id, juce::String name) = 0;
    virtual void updateEntryStructure (int id, juce::ValueTree entry) {}
    virtual int getMaxNameLength() = 0;
    virtual void ensureInternalNameMatchesFileName (int id, juce::ValueTree entry, juce::String fileName) = 0;

    // One walk of every folder (name repair, additions, removals). Returns
    // false when the thread was asked to exit part-way.
    bool scanDirectories();

    // For subclass destructors: stop the thread before the overrides go.
    void stopMonitoring();

    // For addEntry, about the file it was given, when that file holds no
    // entry it can read. Like an unreadable settings file, it is renamed to
    // "<file name>.corrupt" (or a free numbered sibling of that) and
    // forgotten, so no later save overwrites it.
    // A file changed in the last two seconds may still be being copied in:
    // it is only forgotten, and read again on the next pass.
    void setAsideUnreadableFile (const juce::File& file);

    static constexpr double unreadableFileSettleSeconds = 2.0;

private:
    struct FileNameCacheEntry
    {
        juce::String uuid;
        juce::String fileName;
    };

    // Which file holds which entry, in the order entries became known, with
    // look-ups by uuid and by file name that stay fast for large libraries.
    class FileNameCache
    {
    public:
        void add (const juce::String& uuid, const juce::String& fileName);
        const FileNameCacheEntry* findUuid (const juce::String& uuid) const;
        bool containsFileName (const juce::String& fileName) const;
        bool isFileNameTakenByOther (const juce::String& fileName, const juce::String& uuid) const;
        void rename (const juce::String& uuid, const juce::String& newFileName);
        void remove (const juce::String& uuid);
        const std::list<FileNameCacheEntry>& entries() const { return ordered; }

    private:
        std::list<FileNameCacheEntry> ordered;
        std::unordered_map<juce::String, std::list<FileNameCacheEntry>::iterator> byUuid;
        std::unordered_map<juce::String, int> fileNameCount;
    };

    struct MonitorDirectory
    {
        juce::File folder;
        int id = 0;
        juce::CriticalSection lock;
        FileNameCache cache;
    };

    MonitorDirectory* findDirectory (int id) const;
    bool scanDirectory (MonitorDirectory& directory);
    bool repairName (juce::File& file);
    void addNewFile (MonitorDirectory& directory, const juce::File& file);
    bool isSaveQueued (const juce::String& uuid);

    void runSave (int folderId, const juce::String& uuid, const juce::MemoryBlock& content, const juce::String& newFileName);
    void runDelete (const juce::String& uuid);
    void setSaveFunction (FileOperation& operation);

    juce::OwnedArray<MonitorDirectory> folders;
    bool firstScanDone = false;
    juce::CriticalSection queueLock;
    std::deque<FileOperation> operationQueue;

    // The file being added on the thread and the uuid it will carry, so
    // loadVT can put the uuid in the tree before the subclass shares it.
    juce::File fileBeingAdded;
    juce::String uuidBeingAdded;
    std::atomic<juce::Thread::ThreadID> addingThread { nullptr };
    bool uuidSetByLoad = false;
    bool forgetFileBeingAdded = false;

    // Files whose too-long name could not be shortened, logged once each.
    std::set<juce::String> namesReportedUnrepairable;

    JUCE_DECLARE_NON_COPYABLE (DirectoryContentMonitor)
};
