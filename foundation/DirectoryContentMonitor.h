#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "foundation/FolderChangeNotifier.h"

#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Keeps a set of folders in step with a library of entry trees, one XML file
// per entry, from a background thread. The thread carries out the saves and
// deletions the library has queued (at once, at most once a second), and
// looks at the folders' files: it shortens file names that are too long,
// reports files that appeared or disappeared, and remembers which entry
// lives in which file. Entries are known by a random "cacheUuid" that lives
// only in memory, never in a file.
//
// The first pass walks every folder. After that the thread sleeps until
// there is work: the file-change notifier names the files that changed, and
// only those are looked at (files still settling, once a second). Every
// folder is still walked every fullWalkSeconds, and a folder the notifier
// cannot watch every second, so no change is missed for long.
//
// A file is read only once it has settled (its size and time unchanged for
// fileSettleSeconds), and read again when it changes on disk: the file wins
// over the entry, and a save that would write over a file changed since it
// was last read or written is dropped. Saves asked for on the message
// thread within one turn of its loop are written once, after the turn.
//
// A subclass decides which files are entries and how an entry is added,
// removed, upgraded and named. It adds its folders, then starts the thread,
// and stops it (stopMonitoring) first thing in its own destructor, since the
// thread calls its overrides.
class DirectoryContentMonitor : protected juce::Thread
{
public:
    // Without a notifier every folder is walked every second.
    explicit DirectoryContentMonitor (juce::String name,
                                      std::unique_ptr<FolderChangeNotifier> notifier = FolderChangeNotifier::makeUnavailable());

    // Stops the thread, then carries out every operation still queued.
    ~DirectoryContentMonitor() override;

    // Called once, on the message thread, after the first folder's first pass.
    std::function<void()> onFirstScanComplete;

    // Called on the message thread with a text for the user: saves into a
    // folder fail (once per folder until one succeeds again), or a folder
    // that went cannot be made again.
    std::function<void (juce::String message)> onSaveProblem;

    // What could not be saved (the entries' names), for the quit to tell.
    juce::StringArray getUnsavedEntryNames() const;

    // How long a file's size and time must stay unchanged before it is read.
    static constexpr double fileSettleSeconds = 2.0;

    // How often watched folders are walked all the same, for changes the
    // notification does not tell (a linked file's target, a network share).
    static constexpr double fullWalkSeconds = 30.0;

    // The quit: the thread stops looking at files at once (between files
    // and while one is read) and ends; what is queued is still written when
    // the monitor is destroyed.
    void stopScanning();

    // Every folder is walked again, a second after its last walk at the
    // earliest, as if its notification had been lost. Any thread.
    void requestWalk();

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

    // On the message thread the saves of the current turn are queued first.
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

        // The entry's tree, for the message thread when its name must follow
        // the file; invalid for saves asked for off that thread.
        juce::ValueTree entry;
    };

protected:
    void run() override;

    virtual bool isDesiredFile (juce::File file) = 0;
    virtual juce::ValueTree addEntry (int id, juce::File file) = 0;
    // `uuid` is the cache id of the entry whose file has gone.
    virtual void removeEntry (int id, juce::String name, juce::String uuid) = 0;
    virtual void updateEntryStructure (int id, juce::ValueTree entry) {}
    virtual int getMaxNameLength() = 0;
    // The longest file name without extension in UTF-8 bytes; none by default.
    virtual int getMaxNameBytes() { return std::numeric_limits<int>::max(); }
    virtual void ensureInternalNameMatchesFileName (int id, juce::ValueTree entry, juce::String fileName) = 0;

    // A known entry's file changed on disk and has settled: read it (with
    // loadEntryOfType), bring it up to date and hand it to
    // takeFileContentLater. Nothing by default.
    virtual void reloadEntry (int id, juce::File file) {}

    // Message thread: the entry's name must become `name` (without the
    // extension), the name its file now has: a rename that could not be
    // made, or a new entry whose name was taken. Nothing by default.
    virtual void setEntryName (int id, juce::ValueTree entry, juce::String name) {}

    // For reloadEntry, with the loaded tree brought up to date (`changed`
    // when that changed it): its name becomes the file's (property
    // `nameId`), it is saved back if either changed it, and on the message
    // thread the child of `parent` with its uuid takes its properties and
    // children, without that being saved back.
    void takeFileContentLater (int id, juce::ValueTree parent, juce::ValueTree loaded,
                               const juce::Identifier& nameId, const juce::File& file, bool changed);

    // One walk of every folder (name repair, additions, removals). Returns
    // false when the thread was asked to exit part-way.
    bool scanDirectories();

    // How many files the thread has looked at since it started (a walk
    // looks at every file of a folder, a notified change at one).
    int getFilesLookedAt() const { return filesLookedAt.load(); }

    // For subclass destructors: stop the thread before the overrides go.
    void stopMonitoring();

    // For ensureInternalNameMatchesFileName, the last hook: `entry` joins
    // `parent` on the message thread, unless the scan has stopped for the
    // quit by then. The entries read join in turns of a timer, every
    // appendPeriodMs for at most appendTurnMs, and the scan waits while
    // maxAppendsInFlight are waiting: it never floods the message queue, so
    // the loop still gets to the user's clicks and the quit between turns.
    void appendEntryLater (juce::ValueTree parent, juce::ValueTree entry);
    static constexpr int maxAppendsInFlight = 32;
    static constexpr int appendPeriodMs = 10;
    static constexpr double appendTurnMs = 8.0;

    // What the scan hands to the message thread goes the same way, so it
    // runs after the entries read before it (the first scan's callback, a
    // removal, a file's new content). Dropped once the scan has stopped for
    // the quit.
    void postToMessageThread (std::function<void()> work);

    // For addEntry, about the file it was given, when that file holds no
    // entry it can read. Like an unreadable settings file, it is renamed to
    // "<file name>.corrupt" (or a free numbered sibling of that) and
    // forgotten, so no later save overwrites it. A file that could not be
    // read at all (its permissions), or whose document is cut short (still
    // being written), stays where it is and is read again later.
    void setAsideUnreadableFile (const juce::File& file);

private:
    // What a file looked like: it changed when any of these did.
    struct FileStamp
    {
        bool exists = false;
        juce::int64 size = 0, modifiedNs = 0;
        juce::uint64 inode = 0;

        static FileStamp of (const juce::File& file);
        bool operator== (const FileStamp& other) const;
        bool operator!= (const FileStamp& other) const { return ! operator== (other); }
    };

    struct FileNameCacheEntry
    {
        juce::String uuid;
        juce::String fileName;

        // The file as this program last read or wrote it; none before that.
        FileStamp known;

        // Its deletion is queued: the name is free for a new entry.
        bool deleteQueued = false;
    };

    // Which file holds which entry, in the order entries became known, with
    // look-ups by uuid and by file name that stay fast for large libraries.
    class FileNameCache
    {
    public:
        void add (const juce::String& uuid, const juce::String& fileName);
        const FileNameCacheEntry* findUuid (const juce::String& uuid) const;
        FileNameCacheEntry* findFileName (const juce::String& fileName);
        void markDeleteQueued (const juce::String& uuid);
        void setKnown (const juce::String& uuid, const FileStamp& stamp);
        bool containsFileName (const juce::String& fileName) const;
        bool isFileNameTakenByOther (const juce::String& fileName, const juce::String& uuid) const;
        void rename (const juce::String& uuid, const juce::String& newFileName);
        void remove (const juce::String& uuid);
        const std::list<FileNameCacheEntry>& entries() const { return ordered; }

    private:
        std::list<FileNameCacheEntry> ordered;
        std::unordered_map<juce::String, std::list<FileNameCacheEntry>::iterator> byUuid;
        std::unordered_map<juce::String, std::list<FileNameCacheEntry>::iterator> byFileName;
    };

    // A file seen with a stamp, since when (millisecond counter).
    struct Sighting
    {
        FileStamp stamp;
        double since = 0;
    };

    // A file that could not be read, left alone until its stamp changes; the
    // reason is logged once.
    struct Refusal
    {
        FileStamp stamp;
        juce::String reason;
    };

    struct MonitorDirectory
    {
        juce::File folder;
        int id = 0;
        juce::CriticalSection lock;
        FileNameCache cache;

        // Used by the scan thread only.
        std::unordered_map<juce::String, Sighting> sightings;
        std::unordered_map<juce::String, Refusal> refusals;
        // Names told as unreadable (not UTF-8, or read as a home folder).
        std::set<std::string> unreadableNames;

        // Under the lock: the user has been told that saves here fail.
        bool problemTold = false;

        // Scan thread: the notifier tells this folder's changes; when the
        // next walk and the next look at files still settling are due
        // (millisecond counter).
        bool watched = false;
        double nextWalkMs = 0, nextRecheckMs = 0, walkedMs = -1.0e9;
    };

    // Why the file being read gave no tree.
    enum class ReadProblem { none, unreadable, cutShort, overLimit, notAnEntry, stopped };

    // A save asked for on the message thread, written out after the turn.
    struct PendingSave
    {
        int folderId = 0;
        juce::ValueTree entry;
        juce::String newFileName;
    };

    struct SaveFlusher : juce::AsyncUpdater
    {
        explicit SaveFlusher (DirectoryContentMonitor& m) : monitor (m) {}
        ~SaveFlusher() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { monitor.flushPendingSaves(); }
        DirectoryContentMonitor& monitor;
    };

    MonitorDirectory* findDirectory (int id) const;
    bool scanDirectory (MonitorDirectory& directory);
    void walkDirectory (MonitorDirectory& directory, bool& ok);
    bool checkFiles (MonitorDirectory& directory, const std::set<juce::String>& names);
    enum class Look { skipped, known, read, exit };
    Look lookAtFile (MonitorDirectory& directory, const juce::String& name, std::unordered_set<juce::String>& listed);
    bool removeIfGone (MonitorDirectory& directory, const FileNameCacheEntry& cached);
    std::set<juce::String> namesStillSettling (MonitorDirectory& directory);
    bool runPass (FolderChangeNotifier::Changes& changes);
    void noteFirstScan();
    int msUntilNextWork() const;
    void wakeForOperations();
    bool repairName (juce::File& file);
    void noteUnreadableNames (MonitorDirectory& directory, const std::vector<std::string>& names);
    bool nameFits (const juce::String& nameWithoutExtension);
    bool hasSettled (MonitorDirectory& directory, const juce::String& fileName, const FileStamp& stamp);
    bool isRefused (MonitorDirectory& directory, const juce::String& fileName, const FileStamp& stamp);
    void beginReading (const juce::File& file, const juce::String& uuid);
    void endReading();
    void noteRefusal (MonitorDirectory& directory, const juce::File& file);
    void addNewFile (MonitorDirectory& directory, const juce::String& uuid, const juce::File& file);
    void reloadChangedFile (MonitorDirectory& directory, const juce::String& uuid, const juce::File& file);
    bool isSaveQueued (const juce::String& uuid);
    bool isFileNameTaken (MonitorDirectory& directory, const juce::String& fileName) const;
    juce::String freeFileName (MonitorDirectory& directory, const juce::String& fileName) const;

    void queueSave (int id, const juce::String& uuid, juce::MemoryBlock content, const juce::String& newFileName, juce::ValueTree entry);
    void flushPendingSaves();
    void dropQueuedSaves (const juce::String& uuid, const juce::String& why);

    void runSave (const FileOperation& operation);
    void runDelete (const juce::String& uuid);
    void setSaveFunction (FileOperation& operation);
    void tellSaveProblem (MonitorDirectory& directory, const juce::String& message);
    void noteUnsaved (const juce::String& uuid, const juce::String& name, bool unsaved);
    void setEntryNameLater (int id, juce::ValueTree entry, const juce::String& fileName);

    juce::OwnedArray<MonitorDirectory> folders;
    bool firstScanDone = false;
    std::unique_ptr<FolderChangeNotifier> notifier;
    std::atomic<int> filesLookedAt { 0 };
    std::atomic<bool> walkRequested { false };
    // Shared with the message that carries them, which may outlive this.
    struct PendingAppends
    {
        juce::CriticalSection lock;
        std::deque<std::function<void()>> entries;
        bool timing = false;
        std::atomic<bool> stopped { false };
        juce::WaitableEvent taken;
    };

    // Message thread: appends what the scan has read, then lets it go on.
    struct AppendTimer : juce::Timer
    {
        explicit AppendTimer (PendingAppends& p) : pending (p) {}
        ~AppendTimer() override { stopTimer(); }
        void timerCallback() override;
        PendingAppends& pending;
    };

    PendingAppends pendingAppends;
    AppendTimer appendTimer { pendingAppends };
    void waitForAppendsTaken();

    // Scan thread: when the queued operations last ran (millisecond counter).
    double operationsRanMs = -1.0e9;
    juce::CriticalSection queueLock;
    std::deque<FileOperation> operationQueue;

    // Under queueLock. The trees are touched on the message thread only.
    std::map<juce::String, PendingSave> pendingSaves;
    SaveFlusher saveFlusher { *this };

    // Held while operations run, so that two threads emptying the queue
    // still write in its order.
    juce::CriticalSection operationLock;

    // Message thread: the uuid whose entry is taking its file's content.
    juce::String uuidTakingFileContent;

    mutable juce::CriticalSection unsavedLock;
    std::map<juce::String, juce::String> unsavedEntries;

    // The file being added on the thread and the uuid it will carry, so
    // loadVT can put the uuid in the tree before the subclass shares it.
    juce::File fileBeingAdded;
    juce::String uuidBeingAdded;
    std::atomic<juce::Thread::ThreadID> addingThread { nullptr };
    bool uuidSetByLoad = false;
    bool forgetFileBeingAdded = false;
    bool reloading = false;
    ReadProblem readProblem = ReadProblem::none;
    juce::String readProblemReason;
    FileStamp stampAtRead;

    // Files whose too-long name could not be shortened, logged once each.
    std::set<juce::String> namesReportedUnrepairable;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DirectoryContentMonitor)
    JUCE_DECLARE_NON_COPYABLE (DirectoryContentMonitor)
};
