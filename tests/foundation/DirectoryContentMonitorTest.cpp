#include "foundation/DirectoryContentMonitor.h"
#include "foundation/FolderFileLister.h"
#include "foundation/OutsideText.h"
#include "platform/InotifyFolderChangeNotifier.h"
#include "tests/support/FileWriteWatcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace
{
    using ScopedCapture = mivutest::LogCapture;

    const juce::Identifier nameId ("name"), valueId ("value");

    // A library of "Entry" trees, one ".entry" file each, kept the way the
    // preset and song managers keep theirs: the scan thread loads the file
    // and hands the insertion to the message thread.
    class TestMonitor : public DirectoryContentMonitor
    {
    public:
        TestMonitor() : DirectoryContentMonitor ("TestMonitor") {}
        explicit TestMonitor (std::unique_ptr<FolderChangeNotifier> notifier)
            : DirectoryContentMonitor ("TestMonitor", std::move (notifier)) {}
        ~TestMonitor() override { stopMonitoring(); }

        void start() { startThread(); }
        using DirectoryContentMonitor::scanDirectories;
        using DirectoryContentMonitor::getFilesLookedAt;

        juce::StringArray added()   { std::lock_guard<std::mutex> l (mutex); return addedNames; }
        juce::StringArray removed() { std::lock_guard<std::mutex> l (mutex); return removedNames; }
        juce::StringArray uuidsSeenByAddEntry() { std::lock_guard<std::mutex> l (mutex); return uuidsAtAdd; }

        // Message thread only.
        juce::StringArray libraryNames() const
        {
            juce::StringArray names;
            for (const auto& child : library->tree)
                names.add (child[nameId].toString());
            names.sort (false);
            return names;
        }

        juce::ValueTree libraryEntry (const juce::String& name) const
        {
            return library->tree.getChildWithProperty (nameId, name);
        }

        int maxNameLength = 62;
        int maxNameBytes = std::numeric_limits<int>::max();
        bool setAsideUnreadable = false;

    protected:
        bool isDesiredFile (juce::File file) override { return file.hasFileExtension (".entry"); }

        juce::ValueTree addEntry (int id, juce::File file) override
        {
            auto tree = loadVT (file);

            {
                std::lock_guard<std::mutex> l (mutex);
                addedNames.add (file.getFileNameWithoutExtension());
                uuidsAtAdd.add (tree[CacheUuidPropertyId].toString());
            }

            if (! tree.isValid())
            {
                if (setAsideUnreadable)
                    setAsideUnreadableFile (file);
                return {};
            }

            tree.setProperty (nameId, file.getFileNameWithoutExtension(), nullptr);
            juce::MessageManager::callAsync ([library = library, tree] { library->tree.appendChild (tree, nullptr); });
            return tree;
        }

        void removeEntry (int id, juce::String name, juce::String) override
        {
            {
                std::lock_guard<std::mutex> l (mutex);
                removedNames.add (name);
            }

            juce::MessageManager::callAsync ([library = library, name]
            {
                library->tree.removeChild (library->tree.getChildWithProperty (nameId, name), nullptr);
            });
        }

        int getMaxNameLength() override { return maxNameLength; }
        int getMaxNameBytes() override { return maxNameBytes; }
        void ensureInternalNameMatchesFileName (int, juce::ValueTree, juce::String) override {}

        void reloadEntry (int id, juce::File file) override
        {
            auto tree = loadVT (file);

            if (tree.isValid())
                takeFileContentLater (id, library->tree, tree, nameId, file, false);
        }

    private:
        struct Library { juce::ValueTree tree { "Library" }; };
        std::shared_ptr<Library> library = std::make_shared<Library>();

        std::mutex mutex;
        juce::StringArray addedNames, removedNames, uuidsAtAdd;
    };

    juce::ValueTree makeEntry (const juce::String& name, int value)
    {
        juce::ValueTree entry ("Entry");
        entry.setProperty (nameId, name, nullptr);
        entry.setProperty (valueId, value, nullptr);
        return entry;
    }

    juce::String entryText (const juce::String& name, int value)
    {
        return makeEntry (name, value).createXml()->toString();
    }

    bool isUuidText (const juce::String& text)
    {
        return text.length() == 32 && text.containsOnly ("0123456789abcdef");
    }

    class DirectoryContentMonitorTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("mivu-monitor-" + juce::Uuid().toString());
            folder = base.getChildFile ("Songs");
            ASSERT_TRUE (folder.createDirectory().wasOk());
        }

        void TearDown() override { base.deleteRecursively(); }

        juce::File entryFile (const juce::String& fileName) const { return folder.getChildFile (fileName); }

        // A file that has not changed for longer than the settle time, as if
        // it had been there before; read by the next pass.
        bool writeSettled (const juce::String& fileName, const juce::String& text) const
        {
            return entryFile (fileName).replaceWithText (text) && settle (entryFile (fileName));
        }

        static bool settle (const juce::File& file)
        {
            return file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10.0));
        }

        int fileValue (const juce::String& fileName) const
        {
            if (auto xml = juce::XmlDocument::parse (entryFile (fileName)))
                return xml->getIntAttribute ("value", -1);
            return -1;
        }

        juce::StringArray filesInFolder() const
        {
            juce::StringArray names;
            for (const auto& found : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
                names.add (found.getFile().getFileName());
            names.sort (false);
            return names;
        }

        juce::File base, folder;
    };
}

TEST_F (DirectoryContentMonitorTest, MonitoredFolderFollowsFilesAddedRenamedAndDeletedOutside)
{
    TestMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));

    bool firstScanOnMessageThread = false;
    int firstScanCalls = 0;
    monitor.onFirstScanComplete = [&]
    {
        firstScanOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++firstScanCalls;
    };
    monitor.start();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return firstScanCalls > 0; }, 3000));
    EXPECT_TRUE (firstScanOnMessageThread);

    // A fresh file is read once it has settled.
    ASSERT_TRUE (entryFile ("One.entry").replaceWithText (entryText ("One", 1)));
    ASSERT_TRUE (entryFile ("notes.txt").replaceWithText ("not an entry"));
    const auto written = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryNames() == juce::StringArray { "One" }; }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - written, DirectoryContentMonitor::fileSettleSeconds * 1000.0 - 50.0);
    const auto uuid = monitor.libraryEntry ("One")[DirectoryContentMonitor::CacheUuidPropertyId].toString();
    EXPECT_TRUE (isUuidText (uuid)) << uuid;

    ASSERT_TRUE (entryFile ("One.entry").moveFileTo (entryFile ("Two.entry")));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryNames() == juce::StringArray { "Two" }; }, 5000));
    EXPECT_TRUE (monitor.removed().contains ("One"));
    EXPECT_NE (monitor.libraryEntry ("Two")[DirectoryContentMonitor::CacheUuidPropertyId].toString(), uuid);

    ASSERT_TRUE (entryFile ("Two.entry").deleteFile());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryNames().isEmpty(); }, 2500));

    EXPECT_FALSE (monitor.added().contains ("notes"));
    mivutest::pumpFor (1200);
    EXPECT_EQ (firstScanCalls, 1);
}

TEST_F (DirectoryContentMonitorTest, TheUuidIsInTheTreeBeforeTheSubclassSharesIt)
{
    ASSERT_TRUE (writeSettled ("A.entry", entryText ("A", 1)));
    ASSERT_TRUE (writeSettled ("B.entry", entryText ("B", 2)));

    TestMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
    ASSERT_TRUE (monitor.scanDirectories());

    const auto uuids = monitor.uuidsSeenByAddEntry();
    ASSERT_EQ (uuids.size(), 2);
    for (auto& uuid : uuids)
        EXPECT_TRUE (isUuidText (uuid)) << uuid;
    EXPECT_NE (uuids[0], uuids[1]);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryNames().size() == 2; }, 1000));
    EXPECT_EQ (monitor.libraryEntry ("A")[DirectoryContentMonitor::CacheUuidPropertyId].toString(),
               uuids[monitor.added().indexOf ("A")]);
}

TEST_F (DirectoryContentMonitorTest, TooLongNamesAreShortenedToAFreeName)
{
    const auto longName = juce::String::repeatedString ("abcdefghij", 7);
    ASSERT_EQ (longName.length(), 70);
    const auto first62 = longName.substring (0, 62);
    const auto x = [] (int n) { return juce::String::repeatedString ("x", n); };
    const auto eAcute = [] (int n) { return juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), n); };

    struct Case { const char* name; juce::String longName; juce::StringArray taken; juce::String expected; int maxBytes = std::numeric_limits<int>::max(); };
    juce::StringArray upToNine;
    upToNine.add (first62);
    for (int n = 0; n <= 9; ++n)
        upToNine.add (longName.substring (0, 60) + " " + juce::String (n));

    const Case cases[] = {
        { "free", longName, {}, first62 },
        { "first 62 taken", longName, { first62 }, longName.substring (0, 60) + " 0" },
        { "0 taken too", longName, { first62, longName.substring (0, 60) + " 0" }, longName.substring (0, 60) + " 1" },
        { "0 to 9 taken", longName, upToNine, longName.substring (0, 59) + " 10" },
        { "a blank at the cut goes", x (61) + " abcdefgh", {}, x (61) },
        { "no blank before the number", x (59) + "  y" + x (8), { x (59) + "  y" }, x (59) + " 0" },
        { "cut to the bytes as well", eAcute (40), {}, eAcute (31), 63 },
        { "bytes and a number", eAcute (40), { eAcute (31) }, eAcute (30) + " 0", 63 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());

        for (auto& taken : c.taken)
            ASSERT_TRUE (writeSettled (taken + ".entry", entryText ("taken", 0)));

        // Left under its name while it may still be written.
        ASSERT_TRUE (entryFile (c.longName + ".entry").replaceWithText (entryText ("long", 7)));
        TestMonitor monitor;
        monitor.maxNameBytes = c.maxBytes;
        ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
        ASSERT_TRUE (monitor.scanDirectories());
        EXPECT_TRUE (entryFile (c.longName + ".entry").existsAsFile());

        ASSERT_TRUE (settle (entryFile (c.longName + ".entry")));
        ASSERT_TRUE (monitor.scanDirectories());

        EXPECT_FALSE (entryFile (c.longName + ".entry").exists());
        EXPECT_EQ (fileValue (c.expected + ".entry"), 7);
        EXPECT_TRUE (monitor.added().contains (c.expected));
        EXPECT_FALSE (monitor.added().contains (c.longName));
    }
}

TEST_F (DirectoryContentMonitorTest, ANameWhoseFileIsQueuedForDeletionIsFreeForANewEntry)
{
    TestMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));

    auto old = makeEntry ("X", 1);
    ASSERT_TRUE (monitor.createVT (0, old, "X.entry"));
    monitor.doQueuedFileOperations();
    ASSERT_EQ (fileValue ("X.entry"), 1);

    // Deleted and made again before the thread has run the deletion.
    monitor.queueDeleteFile (0, old);
    auto fresh = makeEntry ("X", 2);
    ASSERT_TRUE (monitor.createVT (0, fresh, "X.entry"));
    EXPECT_EQ (fresh[nameId].toString(), "X");

    monitor.doQueuedFileOperations();
    EXPECT_EQ (filesInFolder(), juce::StringArray { "X.entry" });
    EXPECT_EQ (fileValue ("X.entry"), 2);

    // The new file is the new entry's: a pass neither adds nor removes it,
    // and its saves reach it.
    ASSERT_TRUE (monitor.scanDirectories());
    EXPECT_TRUE (monitor.added().isEmpty());
    EXPECT_TRUE (monitor.removed().isEmpty());
    fresh.setProperty (valueId, 3, nullptr);
    ASSERT_TRUE (monitor.saveVT (0, fresh, ""));
    monitor.doQueuedFileOperations();
    EXPECT_EQ (filesInFolder(), juce::StringArray { "X.entry" });
    EXPECT_EQ (fileValue ("X.entry"), 3);
}

TEST_F (DirectoryContentMonitorTest, SavesOfOneEntryBetweenPassesWriteOnceWithoutTheUuid)
{
    TestMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
    FileWriteWatcher watcher (folder);

    auto entry = makeEntry ("Song", 0);
    ASSERT_TRUE (monitor.createVT (0, entry, "Song.entry"));
    EXPECT_TRUE (isUuidText (entry[DirectoryContentMonitor::CacheUuidPropertyId].toString()));

    for (int value = 1; value <= 3; ++value)
    {
        entry.setProperty (valueId, value, nullptr);
        ASSERT_TRUE (monitor.saveVT (0, entry, ""));
    }

    monitor.doQueuedFileOperations();

    EXPECT_EQ (watcher.writesOf ("Song.entry").size(), 1u);
    EXPECT_EQ (fileValue ("Song.entry"), 3);
    EXPECT_FALSE (entryFile ("Song.entry").loadFileAsString().contains ("cacheUuid"));
    EXPECT_EQ (entryFile ("Song.entry").loadFileAsString(),
               makeEntry ("Song", 3).createXml()->toString());

    // Registering the same entry again queues nothing.
    EXPECT_TRUE (monitor.createVT (0, entry, "Other.entry"));
    monitor.doQueuedFileOperations();
    EXPECT_EQ (watcher.writesOf ("Song.entry").size(), 1u);
    EXPECT_EQ (filesInFolder(), juce::StringArray { "Song.entry" });

    // A save then a delete: written, then gone.
    entry.setProperty (valueId, 4, nullptr);
    ASSERT_TRUE (monitor.saveVT (0, entry, ""));
    monitor.queueDeleteFile (0, entry);
    monitor.doQueuedFileOperations();
    EXPECT_EQ (watcher.writesOf ("Song.entry").size(), 2u);
    EXPECT_FALSE (entryFile ("Song.entry").exists());
}

TEST_F (DirectoryContentMonitorTest, TheFileHoldsTheEntryAsItWasAtTheEndOfTheTurnThatAskedForTheSave)
{
    TestMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));

    // Changed after the save was asked for, in the same turn: written too.
    auto entry = makeEntry ("Song", 1);
    ASSERT_TRUE (monitor.createVT (0, entry, "Song.entry"));
    entry.setProperty (valueId, 2, nullptr);
    mivutest::pumpFor (20);

    // Changed after that turn without a save: the thread writes the bytes
    // made on this thread, it never reads the tree itself.
    entry.setProperty (valueId, 3, nullptr);
    std::thread writer ([&] { monitor.doQueuedFileOperations(); });
    writer.join();

    EXPECT_EQ (fileValue ("Song.entry"), 2);
}

TEST_F (DirectoryContentMonitorTest, NamesThatLeaveTheFolderAreRefusedAndANewEntryGetsAPlainOneInside)
{
    ScopedCapture logger;

    TestMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
    auto existing = makeEntry ("Kept", 1);
    ASSERT_TRUE (monitor.createVT (0, existing, "Kept.entry"));
    monitor.doQueuedFileOperations();

    struct Case { const char* name; const char* fileName; };
    const Case cases[] = {
        { "../x.entry", ".._x.entry" }, { "sub/x.entry", "sub_x.entry" }, { "a\\b.entry", "a_b.entry" },
        { "new\nline.entry", "new_line.entry" }, { "/tmp/x.entry", "_tmp_x.entry" },
        { "..", "_." }, { "", "Untitled" },
    };

    juce::StringArray expected { "Kept.entry" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto entry = makeEntry ("x", 2);
        EXPECT_TRUE (monitor.createVT (0, entry, c.name));
        monitor.doQueuedFileOperations();
        EXPECT_EQ (fileValue (c.fileName), 2) << filesInFolder().joinIntoString (",");
        expected.add (c.fileName);

        // An empty new name means "no rename" to saveVT.
        if (juce::String (c.name).isNotEmpty())
        {
            existing.setProperty (valueId, 3, nullptr);
            EXPECT_FALSE (monitor.saveVT (0, existing, c.name));
            monitor.doQueuedFileOperations();
        }
    }

    expected.sort (false);
    EXPECT_FALSE (base.getChildFile ("x.entry").exists());
    EXPECT_FALSE (juce::File ("/tmp/x.entry").exists());
    EXPECT_EQ (filesInFolder(), expected);
    EXPECT_EQ (fileValue ("Kept.entry"), 1);
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return logger.contains ("Refused to rename an entry file to \"../x.entry\""); }, 2000));
}

TEST_F (DirectoryContentMonitorTest, ARenameNeverReplacesAnotherFile)
{
    struct Case { const char* name; bool takenByAnEntry; };
    const Case cases[] = { { "taken by another entry", true }, { "taken by a file not yet scanned", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());

        ScopedCapture logger;
        TestMonitor monitor;
        ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));

        auto a = makeEntry ("A", 1), b = makeEntry ("B", 2);
        ASSERT_TRUE (monitor.createVT (0, a, "A.entry"));
        if (c.takenByAnEntry)
            ASSERT_TRUE (monitor.createVT (0, b, "B.entry"));
        else
            ASSERT_TRUE (entryFile ("B.entry").replaceWithText (entryText ("B", 2)));
        monitor.doQueuedFileOperations();

        a.setProperty (valueId, 10, nullptr);
        ASSERT_TRUE (monitor.saveVT (0, a, "B.entry"));
        monitor.doQueuedFileOperations();

        EXPECT_EQ (fileValue ("B.entry"), 2);
        EXPECT_EQ (fileValue ("A.entry"), 10);
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return logger.contains (entryFile ("B.entry").getFullPathName()); }, 2000));

        // The entry still owns its old file: a later save writes there.
        a.setProperty (valueId, 11, nullptr);
        ASSERT_TRUE (monitor.saveVT (0, a, ""));
        monitor.doQueuedFileOperations();
        EXPECT_EQ (fileValue ("A.entry"), 11);
        EXPECT_EQ (fileValue ("B.entry"), 2);
    }
}

TEST_F (DirectoryContentMonitorTest, RenamesSurviveLaterSavesAndDeletions)
{
    struct Case { const char* name; bool thenDelete; juce::StringArray expectedFiles; };
    const Case cases[] = {
        { "rename then plain save", false, { "C.entry" } },
        { "rename then delete", true, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());

        TestMonitor monitor;
        ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
        auto a = makeEntry ("A", 1);
        ASSERT_TRUE (monitor.createVT (0, a, "A.entry"));
        monitor.doQueuedFileOperations();

        a.setProperty (nameId, "C", nullptr);
        ASSERT_TRUE (monitor.saveVT (0, a, "C.entry"));
        a.setProperty (valueId, 5, nullptr);

        if (c.thenDelete)
            monitor.queueDeleteFile (0, a);
        else
            ASSERT_TRUE (monitor.saveVT (0, a, ""));

        monitor.doQueuedFileOperations();
        EXPECT_EQ (filesInFolder(), c.expectedFiles);
        if (! c.thenDelete)
        {
            EXPECT_EQ (fileValue ("C.entry"), 5);
        }
    }
}

TEST_F (DirectoryContentMonitorTest, AnEntryWhoseFirstSaveIsQueuedSurvivesARemovalPass)
{
    TestMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));

    auto entry = makeEntry ("Fresh", 1);
    ASSERT_TRUE (monitor.createVT (0, entry, "Fresh.entry"));

    // A pass that walks the folder before the save has run.
    ASSERT_TRUE (monitor.scanDirectories());
    EXPECT_TRUE (monitor.removed().isEmpty());

    monitor.doQueuedFileOperations();
    EXPECT_EQ (fileValue ("Fresh.entry"), 1);

    // Known from now on: not added again, not removed.
    ASSERT_TRUE (monitor.scanDirectories());
    EXPECT_TRUE (monitor.added().isEmpty());
    EXPECT_TRUE (monitor.removed().isEmpty());
}

TEST_F (DirectoryContentMonitorTest, DestructionCarriesOutEveryQueuedOperation)
{
    ASSERT_TRUE (writeSettled ("Old.entry", entryText ("Old", 1)));

    {
        TestMonitor monitor;
        ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
        bool scanned = false;
        monitor.onFirstScanComplete = [&] { scanned = true; };
        monitor.start();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return scanned; }, 3000));
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryEntry ("Old").isValid(); }, 1000));

        auto created = makeEntry ("New", 9);
        ASSERT_TRUE (monitor.createVT (0, created, "New.entry"));
        monitor.queueDeleteFile (0, monitor.libraryEntry ("Old"));
    }

    EXPECT_EQ (fileValue ("New.entry"), 9);
    EXPECT_FALSE (entryFile ("Old.entry").exists());
}

TEST_F (DirectoryContentMonitorTest, FoldersAreAddedOnceAndOnlyWhenReachable)
{
    ScopedCapture logger;
    TestMonitor monitor;

    const auto missing = base.getChildFile ("Presets").getChildFile ("Bass");
    EXPECT_TRUE (monitor.addDirectoryToMonitor (missing, 1));
    EXPECT_TRUE (missing.isDirectory());

    EXPECT_FALSE (monitor.addDirectoryToMonitor (folder, 1));

    const auto blocker = base.getChildFile ("plainFile");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto unreachable = blocker.getChildFile ("Lead");
    EXPECT_FALSE (monitor.addDirectoryToMonitor (unreachable, 3));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return logger.contains ("(DirectoryContentMonitor) -> ERROR - Unable to access directory: "
                                                                    + unreachable.getFullPathName()); }, 2000));

    // Only the folder that was added is walked.
    ASSERT_TRUE (missing.getChildFile ("Bass1.entry").replaceWithText (entryText ("Bass1", 1)));
    ASSERT_TRUE (settle (missing.getChildFile ("Bass1.entry")));
    ASSERT_TRUE (writeSettled ("Song.entry", entryText ("Song", 1)));
    ASSERT_TRUE (monitor.scanDirectories());
    EXPECT_EQ (monitor.added(), juce::StringArray { "Bass1" });
}

TEST_F (DirectoryContentMonitorTest, CorruptEntryFileIsLoggedAndReadOnce)
{
    ScopedCapture logger;
    ASSERT_TRUE (writeSettled ("Broken.entry", "<Entry name=\"Broken\" <<<"));

    TestMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
    EXPECT_FALSE (monitor.loadVT (entryFile ("Broken.entry")).isValid());

    ASSERT_TRUE (monitor.scanDirectories());
    ASSERT_TRUE (monitor.scanDirectories());
    EXPECT_EQ (monitor.added(), juce::StringArray { "Broken" });
    EXPECT_TRUE (monitor.removed().isEmpty());
    EXPECT_TRUE (entryFile ("Broken.entry").exists());
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return logger.contains ("File \"" + entryFile ("Broken.entry").getFullPathName()
                                                                    + "\" is corrupted and cannot be read!"); }, 2000));
}

TEST_F (DirectoryContentMonitorTest, EntryFilesThatWouldLeadTheParserAstrayAreNotRead)
{
    // Found by fuzzing preset files: a stray UTF-8 lead byte made the parser
    // grow without end, an instruction followed by text made it loop.
    const char* const cases[] = {
        "<Entry name=\"A\" description=\"Warm \xbb\xf0kit\"/>",
        "<Entry name=\"A\"><Child/><?note?>text</Entry>",
    };

    TestMonitor monitor;
    for (const auto* text : cases)
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (entryFile ("A.entry").replaceWithData (text, std::strlen (text)));
        EXPECT_FALSE (monitor.loadVT (entryFile ("A.entry")).isValid());
    }
}

TEST_F (DirectoryContentMonitorTest, ADeletedFolderEmptiesItsEntriesAndIsNotMadeAgain)
{
    const auto second = base.getChildFile ("Second");
    ASSERT_TRUE (second.createDirectory().wasOk());
    ASSERT_TRUE (writeSettled ("A.entry", entryText ("A", 1)));
    ASSERT_TRUE (writeSettled ("B.entry", entryText ("B", 2)));
    ASSERT_TRUE (second.getChildFile ("C.entry").replaceWithText (entryText ("C", 3)) && settle (second.getChildFile ("C.entry")));

    TestMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
    ASSERT_TRUE (monitor.addDirectoryToMonitor (second, 1));

    int firstScanCalls = 0;
    monitor.onFirstScanComplete = [&] { ++firstScanCalls; };
    ASSERT_TRUE (monitor.scanDirectories());
    EXPECT_EQ (monitor.added().size(), 3);

    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (monitor.scanDirectories());

    auto removed = monitor.removed();
    removed.sort (false);
    EXPECT_EQ (removed, (juce::StringArray { "A", "B" }));
    EXPECT_FALSE (folder.exists());

    mivutest::pumpFor (50);
    EXPECT_EQ (firstScanCalls, 1);
}

TEST_F (DirectoryContentMonitorTest, FolderListingHoldsFilesAndLinksToFilesOnly)
{
    ASSERT_TRUE (entryFile ("plain.entry").replaceWithText ("x"));
    ASSERT_TRUE (entryFile (".hidden.entry").replaceWithText ("x"));
    ASSERT_TRUE (entryFile ("sub.entry").createDirectory().wasOk());
    ASSERT_TRUE (entryFile ("plain.entry").createSymbolicLink (entryFile ("link.entry"), true));
    ASSERT_TRUE (entryFile ("sub.entry").createSymbolicLink (entryFile ("folderlink.entry"), true));
    ASSERT_TRUE (base.getChildFile ("gone").createSymbolicLink (entryFile ("broken.entry"), true));

    auto names = FolderFileLister::listFileNames (folder);
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { ".hidden.entry", "link.entry", "plain.entry" }));
    EXPECT_TRUE (FolderFileLister::listFileNames (base.getChildFile ("missing")).isEmpty());
}

TEST_F (DirectoryContentMonitorTest, LibraryEditsWhileTheThreadRunsEndAsTheLibraryLastAskedAndNeverLookLikeOutsideChanges)
{
    struct Entry { juce::ValueTree tree; juce::String name; bool deleted = false; };
    std::vector<Entry> entries;
    juce::Random random (77);

    {
        TestMonitor monitor;
        ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
        monitor.start();

        int renames = 0;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        while (juce::Time::getMillisecondCounterHiRes() - start < 2500.0)
        {
            const auto pick = random.nextInt (10);

            if (entries.size() < 5 || pick == 0)
            {
                const auto name = "Song " + juce::String ((int) entries.size());
                auto tree = makeEntry (name, 0);
                ASSERT_TRUE (monitor.createVT (0, tree, name + ".entry"));
                entries.push_back ({ tree, name });
            }
            else
            {
                auto& entry = entries[(size_t) random.nextInt ((int) entries.size())];

                if (! entry.deleted)
                {
                    entry.tree.setProperty (valueId, random.nextInt (1000), nullptr);

                    if (pick == 1)
                    {
                        entry.deleted = true;
                        monitor.queueDeleteFile (0, entry.tree);
                    }
                    else if (pick < 5)
                    {
                        entry.name = "Renamed " + juce::String (renames++);
                        entry.tree.setProperty (nameId, entry.name, nullptr);
                        ASSERT_TRUE (monitor.saveVT (0, entry.tree, entry.name + ".entry"));
                    }
                    else
                    {
                        ASSERT_TRUE (monitor.saveVT (0, entry.tree, ""));
                    }
                }
            }

            mivutest::pumpFor (random.nextInt (15));
        }

        EXPECT_TRUE (monitor.added().isEmpty()) << monitor.added().joinIntoString (", ");
        EXPECT_TRUE (monitor.removed().isEmpty()) << monitor.removed().joinIntoString (", ");
    }

    juce::StringArray expected;
    for (auto& entry : entries)
    {
        if (entry.deleted)
            continue;

        expected.add (entry.name + ".entry");
        EXPECT_EQ (fileValue (entry.name + ".entry"), (int) entry.tree[valueId]) << entry.name;
    }
    expected.sort (false);
    EXPECT_EQ (filesInFolder(), expected);
}

TEST_F (DirectoryContentMonitorTest, AnUnreadableFileIsMovedAsideOnceItHasSettled)
{
    ScopedCapture logger;
    const juce::String garbage ("<Entry name=\"Broken\" <<<");
    ASSERT_TRUE (entryFile ("Broken.entry").replaceWithText (garbage));
    ASSERT_TRUE (entryFile ("Old.entry").replaceWithText (garbage));
    ASSERT_TRUE (entryFile ("Old.entry.corrupt").replaceWithText ("kept from before"));
    const auto settled = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10.0);
    ASSERT_TRUE (entryFile ("Broken.entry").setLastModificationTime (settled));
    ASSERT_TRUE (entryFile ("Old.entry").setLastModificationTime (settled));

    // Still being copied in: written just now, and not finished.
    ASSERT_TRUE (entryFile ("Copying.entry").replaceWithText ("<Entry name=\"Copying\" <<<"));

    TestMonitor monitor;
    monitor.setAsideUnreadable = true;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
    ASSERT_TRUE (monitor.scanDirectories());

    EXPECT_EQ (filesInFolder(), (juce::StringArray { "Broken.entry.corrupt", "Copying.entry", "Old.entry(2).corrupt",
                                                     "Old.entry.corrupt" }));
    EXPECT_EQ (entryFile ("Broken.entry.corrupt").loadFileAsString(), garbage);
    EXPECT_EQ (entryFile ("Old.entry(2).corrupt").loadFileAsString(), garbage);
    EXPECT_EQ (entryFile ("Old.entry.corrupt").loadFileAsString(), "kept from before");
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return logger.contains ("Moved the unreadable file \"" + entryFile ("Broken.entry").getFullPathName()
                                                                    + "\" to \"" + entryFile ("Broken.entry.corrupt").getFullPathName() + "\""); }, 2000));

    // Forgotten at once: a new entry of that name gets a file of its own.
    auto fresh = makeEntry ("Broken", 5);
    ASSERT_TRUE (monitor.createVT (0, fresh, "Broken.entry"));
    monitor.doQueuedFileOperations();
    EXPECT_EQ (fileValue ("Broken.entry"), 5);
    EXPECT_EQ (entryFile ("Broken.entry.corrupt").loadFileAsString(), garbage);

    // Not read before it has settled: the copy completes, settles, and is
    // read as an ordinary entry.
    EXPECT_FALSE (monitor.added().contains ("Copying"));
    ASSERT_TRUE (entryFile ("Copying.entry").replaceWithText (entryText ("Copying", 3)));
    ASSERT_TRUE (monitor.scanDirectories());
    EXPECT_FALSE (monitor.added().contains ("Copying"));
    ASSERT_TRUE (settle (entryFile ("Copying.entry")));
    ASSERT_TRUE (monitor.scanDirectories());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryEntry ("Copying").isValid(); }, 2000));
    EXPECT_EQ (monitor.added().joinIntoString (","), "Broken,Old,Copying");
    EXPECT_TRUE (monitor.removed().isEmpty());
}

TEST_F (DirectoryContentMonitorTest, AFilePastALimitIsLeftAsItIsToldOnceAndReadAgainWhenItChanges)
{
    const auto withAttributes = [] (int count)
    {
        std::string text ("<Entry name=\"Many\"");
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
        return text + "/>";
    };
    const auto withElements = [] (int count)
    {
        std::string text ("<Entry name=\"Wide\">");
        for (int i = 0; i < count; ++i)
            text += "<Child/>";
        return text + "</Entry>";
    };
    const auto nested = [] (int depth)
    {
        std::string text ("<Entry name=\"Deep\">");
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text + "</Entry>";
    };

    struct Case { juce::String fileName; std::string text; juce::int64 sparseSize; juce::String limit; };
    const Case cases[] = {
        { "Many.entry", withAttributes (200000), 0, "holds more than 1024 attributes in one element" },
        { "Wide.entry", withElements (OutsideText::maximumElements), 0, "holds more than 16384 elements" },
        { "Deep.entry", nested (OutsideText::maximumNestingDepth), 0, "holds elements nested more than 256 deep" },
        // No disk space used, and nothing of it read.
        { "Sparse.entry", entryText ("Sparse", 1).toStdString(), (juce::int64) 4 << 30, "is larger than 4 MB" },
        { "Larger.entry", entryText ("Larger", 1).toStdString(), OutsideText::maximumLibraryFileBytes + 1, "is larger than 4 MB" },
    };

    std::map<juce::String, juce::Time> written;
    for (const auto& c : cases)
    {
        const auto file = entryFile (c.fileName);
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));
        if (c.sparseSize > 0)
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) c.sparseSize), 0);
        ASSERT_TRUE (settle (file));
        written[c.fileName] = file.getLastModificationTime();
    }

    // At the limits, a file reads.
    ASSERT_TRUE (writeSettled ("AtLimits.entry", withAttributes (OutsideText::maximumAttributesPerElement - 1)));

    ScopedCapture logger;
    TestMonitor monitor;
    monitor.setAsideUnreadable = true;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_TRUE (monitor.scanDirectories());

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryEntry ("AtLimits").isValid(); }, 2000));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = entryFile (c.fileName);

        // Read (or only looked at) once, not set aside, not written to.
        const auto added = monitor.added();
        EXPECT_EQ (std::count (added.begin(), added.end(), file.getFileNameWithoutExtension()), 1);
        EXPECT_FALSE (monitor.libraryEntry (file.getFileNameWithoutExtension()).isValid());
        EXPECT_FALSE (file.getSiblingFile (c.fileName + ".corrupt").exists());
        EXPECT_EQ (file.getSize(), c.sparseSize > 0 ? c.sparseSize : (juce::int64) c.text.size());
        EXPECT_EQ (file.getLastModificationTime(), written[c.fileName]);
        if (c.sparseSize == 0)
        {
            EXPECT_EQ (file.loadFileAsString().toStdString(), c.text);
        }

        const auto line = "File \"" + file.getFullPathName() + "\" is not read: it " + c.limit
                          + ", past the limit of a library file; it is read again when it changes";
        EXPECT_TRUE (logger.waitFor (line));
        int told = 0;
        for (const auto& logged : logger.lines())
            told += logged.contains (file.getFullPathName()) ? 1 : 0;
        EXPECT_EQ (told, 1) << logger.lines().joinIntoString ("\n");
    }

    // Mended, it is read at the next pass.
    ASSERT_TRUE (writeSettled ("Many.entry", entryText ("Many", 7)));
    ASSERT_TRUE (monitor.scanDirectories());
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryEntry ("Many").isValid(); }, 2000));
}

TEST_F (DirectoryContentMonitorTest, ALibraryChangeMadeOnScreenNeverWaitsForTheFileTheScanReads)
{
    // The scan stays inside the reading of one file until the test lets it go.
    struct SlowMonitor : TestMonitor
    {
        juce::WaitableEvent reading, release;
        std::atomic<bool> read { false };

        juce::ValueTree addEntry (int id, juce::File file) override
        {
            if (file.getFileName() == "Slow.entry")
            {
                reading.signal();
                // A hang guard: the test lets it go at once.
                release.wait (60000);
                read = true;
            }
            return TestMonitor::addEntry (id, file);
        }
    };

    ASSERT_TRUE (writeSettled ("Slow.entry", entryText ("Slow", 1)));
    ASSERT_TRUE (writeSettled ("Kept.entry", entryText ("Kept", 2)));
    ASSERT_TRUE (writeSettled ("Gone.entry", entryText ("Gone", 3)));

    SlowMonitor monitor;
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
    // Kept and Gone first: the scan's own thread reads them.
    ASSERT_TRUE (entryFile ("Slow.entry").moveFileTo (base.getChildFile ("Slow.entry")));
    ASSERT_TRUE (monitor.scanDirectories());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryNames().size() == 2; }, 2000));
    ASSERT_TRUE (base.getChildFile ("Slow.entry").moveFileTo (entryFile ("Slow.entry")));
    ASSERT_TRUE (settle (entryFile ("Slow.entry")));

    monitor.start();
    ASSERT_TRUE (monitor.reading.wait (30000)) << "the scan never reached the file";

    // Each returns while the reading goes on.
    auto created = makeEntry ("New", 4);
    EXPECT_TRUE (monitor.createVT (0, created, "New.entry"));
    auto kept = monitor.libraryEntry ("Kept");
    kept.setProperty (valueId, 20, nullptr);
    EXPECT_TRUE (monitor.saveVT (0, kept, "Renamed.entry"));
    monitor.queueDeleteFile (0, monitor.libraryEntry ("Gone"));
    monitor.doQueuedFileOperations();
    const bool stillReading = ! monitor.read;
    monitor.release.signal();
    EXPECT_TRUE (stillReading);

    EXPECT_EQ (fileValue ("New.entry"), 4);
    EXPECT_EQ (fileValue ("Renamed.entry"), 20);
    EXPECT_FALSE (entryFile ("Kept.entry").exists());
    EXPECT_FALSE (entryFile ("Gone.entry").exists());
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryEntry ("Slow").isValid(); }, 5000));
}

TEST_F (DirectoryContentMonitorTest, AFileNameThatCannotBeReadIsToldOnceWhileItStays)
{
    // A lead byte without its continuation, as an old archive may name a
    // file; and a name that JUCE would take for a home folder's path.
    struct Case { std::string name; juce::String shown; juce::String reason; };
    const Case cases[] = {
        { "Caf\xe9.entry", "Caf\\xE9.entry", "its name is not valid UTF-8" },
        { "~Tilde.entry", "~Tilde.entry", "a name that starts with \"~\" is read as a home folder's path" },
    };
    ASSERT_TRUE (writeSettled ("Plain.entry", entryText ("Plain", 2)));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        const auto path = folder.getFullPathName().toStdString() + "/" + c.name;
        auto* out = std::fopen (path.c_str(), "wb");
        ASSERT_NE (out, nullptr);
        std::fputs (entryText ("Unread", 1).toRawUTF8(), out);
        std::fclose (out);

        ScopedCapture logger;
        TestMonitor monitor;
        ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
        for (int pass = 0; pass < 3; ++pass)
            ASSERT_TRUE (monitor.scanDirectories());

        const auto told = [&]
        {
            int lines = 0;
            for (const auto& logged : logger.lines())
                lines += logged.contains (c.shown) ? 1 : 0;
            return lines;
        };
        EXPECT_TRUE (logger.waitFor ("Skipped \"" + folder.getFullPathName() + "/" + c.shown + "\": " + c.reason));
        EXPECT_EQ (told(), 1);
        EXPECT_EQ (monitor.added(), juce::StringArray { "Plain" });

        // Gone and back: told again.
        ASSERT_EQ (std::rename (path.c_str(), (base.getFullPathName().toStdString() + "/x").c_str()), 0);
        ASSERT_TRUE (monitor.scanDirectories());
        ASSERT_EQ (std::rename ((base.getFullPathName().toStdString() + "/x").c_str(), path.c_str()), 0);
        ASSERT_TRUE (monitor.scanDirectories());
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return told() == 2; }, 2000));
    }
}
// A file added, changed and removed by hand while the monitor runs, with the
// kernel's notification and without it. With it, only the files named by the
// notification are looked at; without it, the folder is walked every second.
class DirectoryContentMonitorChangeTest : public DirectoryContentMonitorTest,
                                          public testing::WithParamInterface<bool>
{
};

TEST_P (DirectoryContentMonitorChangeTest, FilesChangedByHandAreSeen)
{
    const bool notified = GetParam();
    constexpr int filesBefore = 200;

    for (int i = 0; i < filesBefore; ++i)
        ASSERT_TRUE (writeSettled ("Old " + juce::String (i) + ".entry", entryText ("Old " + juce::String (i), i)));

    TestMonitor monitor (notified ? InotifyFolderChangeNotifier::create() : FolderChangeNotifier::makeUnavailable());
    ASSERT_TRUE (monitor.addDirectoryToMonitor (folder, 0));
    bool scanned = false;
    monitor.onFirstScanComplete = [&] { scanned = true; };
    monitor.start();

    // Hang guards only: a change is seen about a second after it settles.
    constexpr int guardMs = 20000;
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return scanned && monitor.libraryNames().size() == filesBefore; }, guardMs));
    const auto lookedAtAfterFirstWalk = monitor.getFilesLookedAt();
    EXPECT_GE (lookedAtAfterFirstWalk, filesBefore);

    // Added: read once it has settled (the settle rule still holds).
    ASSERT_TRUE (entryFile ("New.entry").replaceWithText (entryText ("New", 1)));
    const auto written = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return monitor.libraryEntry ("New").isValid(); }, guardMs));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - written, DirectoryContentMonitor::fileSettleSeconds * 1000.0 - 50.0);

    // Changed: read again.
    ASSERT_TRUE (entryFile ("Old 7.entry").replaceWithText (entryText ("Old 7", 77)));
    ASSERT_TRUE (settle (entryFile ("Old 7.entry")));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return (int) monitor.libraryEntry ("Old 7")[valueId] == 77; }, guardMs));

    // Removed.
    ASSERT_TRUE (entryFile ("Old 3.entry").deleteFile());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! monitor.libraryEntry ("Old 3").isValid(); }, guardMs));
    EXPECT_EQ (monitor.libraryNames().size(), filesBefore);
    EXPECT_EQ (monitor.removed(), juce::StringArray { "Old 3" });

    const auto lookedAt = monitor.getFilesLookedAt() - lookedAtAfterFirstWalk;

    if (notified)
        EXPECT_LT (lookedAt, filesBefore) << "the folder was walked again";
    else
        EXPECT_GE (lookedAt, filesBefore) << "the folder was not walked";
}

INSTANTIATE_TEST_SUITE_P (Notification, DirectoryContentMonitorChangeTest, testing::Bool(),
                          [] (const testing::TestParamInfo<bool>& info) { return info.param ? "Notified" : "Walked"; });
