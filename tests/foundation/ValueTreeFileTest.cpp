#include "foundation/SafeFileOperations.h"
#include "foundation/ValueTreeFile.h"
#include "tests/support/FileWriteWatcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using ScopedCapture = mivutest::LogCapture;

    class ValueTreeFileTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("mivu-settings-" + juce::Uuid().toString());
            ASSERT_TRUE (folder.createDirectory().wasOk());
            file = folder.getChildFile ("MivuCompanion.properties");
            watcher = std::make_unique<FileWriteWatcher> (folder);
            ASSERT_TRUE (watcher->isWatching());
            root.setProperty ("volume", 5, nullptr);
        }

        void TearDown() override { folder.deleteRecursively(); }

        std::vector<double> writes() { return watcher->writesOf (file.getFileName()); }

        // Pumps the message loop while stamping writes as they happen.
        void pumpWatching (int milliseconds)
        {
            mivutest::pumpUntilOrFor ([this] { watcher->poll(); return false; }, milliseconds);
        }

        juce::ValueTree readBack() const
        {
            if (auto xml = juce::XmlDocument::parse (file))
                return juce::ValueTree::fromXml (*xml);
            return {};
        }

        juce::File folder, file;
        std::unique_ptr<FileWriteWatcher> watcher;
        juce::ValueTree root { "MivuApp" };
    };
}

TEST_F (ValueTreeFileTest, OneChangeIsWrittenOnceAfterAQuietSecond)
{
    ValueTreeFile writer;
    writer.init (root, file);

    const auto changed = juce::Time::getMillisecondCounterHiRes();
    root.setProperty ("volume", 7, nullptr);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! writes().empty(); }, 4000));
    const auto delay = writes().front() - changed;
    EXPECT_GE (delay, 950.0);
    EXPECT_LE (delay, 1500.0 + 300.0);

    pumpWatching (2000);
    EXPECT_EQ (writes().size(), 1u);
    EXPECT_EQ ((int) readBack()["volume"], 7);
}

TEST_F (ValueTreeFileTest, WrittenFileIsTheTreesXmlWithDefaultFormatting)
{
    ValueTreeFile writer;
    writer.init (root, file);

    juce::ValueTree gui ("GUI");
    gui.setProperty ("bounds", "10 20 300 400", nullptr);
    root.appendChild (gui, nullptr);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! writes().empty(); }, 4000));
    EXPECT_EQ (file.loadFileAsString(), root.createXml()->toString());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (readBack().isEquivalentTo (root));
}

TEST_F (ValueTreeFileTest, LoadingFillsTheTreeAndStartsNoWrite)
{
    juce::ValueTree stored ("MivuApp");
    stored.setProperty ("volume", 9, nullptr);
    stored.appendChild (juce::ValueTree ("GUI"), nullptr);
    const auto storedText = stored.createXml()->toString();
    ASSERT_TRUE (file.replaceWithText (storedText));
    watcher->poll();
    const auto writesBefore = writes().size();

    // Another listener sees the loaded values arrive.
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } counter;
    root.addListener (&counter);

    ValueTreeFile writer;
    writer.init (root, file);
    root.removeListener (&counter);

    EXPECT_EQ ((int) root["volume"], 9);
    EXPECT_TRUE (root.getChildWithName ("GUI").isValid());
    EXPECT_GT (counter.changes, 0);

    mivutest::pumpFor (2000);
    EXPECT_EQ (writes().size(), writesBefore);
    EXPECT_EQ (file.loadFileAsString(), storedText);
}

TEST_F (ValueTreeFileTest, CorruptFileIsLoggedKeptAsideAndReplacedByTheFirstWrite)
{
    const juce::String garbage ("<MivuApp volume=\"3\"  <<< not xml");
    ASSERT_TRUE (file.replaceWithText (garbage));

    ScopedCapture logger;

    ValueTreeFile writer;
    writer.init (root, file);

    EXPECT_TRUE (logger.contains ("File \"" + file.getFullPathName() + "\" is corrupted and cannot be read!"));
    EXPECT_EQ ((int) root["volume"], 5);

    const auto kept = folder.getChildFile (file.getFileName() + ValueTreeFile::corruptSuffix());
    EXPECT_EQ (kept.loadFileAsString(), garbage);

    root.setProperty ("volume", 6, nullptr);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return (int) readBack()["volume"] == 6; }, 4000));
    EXPECT_EQ (kept.loadFileAsString(), garbage);
}

TEST_F (ValueTreeFileTest, FilesTheParserCannotSafelyReadAreKeptAsideUnread)
{
    // Found by fuzzing: JUCE's parser runs past such text (without end, or
    // out of its buffer). The last one, fifty thousand deep, overflowed the
    // stack while it was parsed.
    const auto deep = "<MivuApp volume=\"7\">" + juce::String::repeatedString ("<a>", 50000) + "</MivuApp>";
    const char* const cases[] = {
        "<MivuApp volume=\"7\" name=\"\xbb\xf0x\"/>",
        "<MivuApp volume=\"7\"><?note?>text</MivuApp>",
        deep.toRawUTF8(),
    };

    for (const auto* garbage : cases)
    {
        SCOPED_TRACE (garbage);
        const auto kept = folder.getChildFile (file.getFileName() + ValueTreeFile::corruptSuffix());
        kept.deleteFile();
        ASSERT_TRUE (file.replaceWithData (garbage, std::strlen (garbage)));

        juce::ValueTree fresh ("MivuApp");
        fresh.setProperty ("volume", 5, nullptr);
        {
            ValueTreeFile writer;
            writer.init (fresh, file);
        }

        EXPECT_EQ ((int) fresh["volume"], 5);
        juce::MemoryBlock keptBytes;
        ASSERT_TRUE (kept.loadFileAsData (keptBytes));
        EXPECT_EQ (keptBytes, juce::MemoryBlock (garbage, std::strlen (garbage)));
    }
}

TEST_F (ValueTreeFileTest, AnEarlierKeptCorruptFileIsNotOverwritten)
{
    const auto kept = folder.getChildFile (file.getFileName() + ValueTreeFile::corruptSuffix());
    ASSERT_TRUE (kept.replaceWithText ("first broken"));
    ASSERT_TRUE (file.replaceWithText ("second broken"));

    ValueTreeFile writer;
    writer.init (root, file);

    EXPECT_EQ (kept.loadFileAsString(), "first broken");
    juce::StringArray keptTexts;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.corrupt"))
        keptTexts.add (entry.getFile().loadFileAsString());
    EXPECT_TRUE (keptTexts.contains ("second broken")) << keptTexts.joinIntoString (", ");
}

TEST_F (ValueTreeFileTest, ChangesNotYetWrittenAreWrittenAtDestruction)
{
    struct Case { const char* name; bool waitForAFirstWrite; bool changeAChild; };
    const Case cases[] = {
        { "change then quit at once", false, false },
        { "a write done, another change, quit", true, false },
        { "child tree added then quit", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteFile();
        root = juce::ValueTree ("MivuApp");

        {
            ValueTreeFile writer;
            writer.init (root, file);

            if (c.waitForAFirstWrite)
            {
                root.setProperty ("volume", 1, nullptr);
                ASSERT_TRUE (mivutest::pumpUntil ([&] { return (int) readBack()["volume"] == 1; }, 4000));
            }

            if (c.changeAChild)
                root.appendChild (juce::ValueTree ("GUI").setProperty ("x", 4, nullptr), nullptr);
            else
                root.setProperty ("volume", 2, nullptr);
        }

        const auto written = readBack();
        ASSERT_TRUE (written.isValid());
        if (c.changeAChild)
            EXPECT_EQ ((int) written.getChildWithName ("GUI")["x"], 4);
        else
            EXPECT_EQ ((int) written["volume"], 2);
    }
}

TEST_F (ValueTreeFileTest, FailedWriteIsLoggedWithPathAndReason)
{
    ScopedCapture logger;

    // A folder standing where the file should be makes every write fail.
    ASSERT_TRUE (file.createDirectory().wasOk());

    ValueTreeFile writer;
    writer.init (root, file);
    root.setProperty ("volume", 8, nullptr);

    EXPECT_TRUE (mivutest::pumpUntil ([&] { return logger.contains (file.getFullPathName()) && logger.contains ("Is a directory"); }, 4000));
}

TEST_F (ValueTreeFileTest, E2ESteadyChangesAreWrittenAboutEveryFiveSeconds)
{
    ValueTreeFile writer;
    writer.init (root, file);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; juce::Time::getMillisecondCounterHiRes() - start < 12000.0; ++i)
    {
        root.setProperty ("volume", i, nullptr);
        pumpWatching (200);
    }
    const auto changesEnded = juce::Time::getMillisecondCounterHiRes();

    std::vector<double> during;
    for (auto t : writes())
        if (t < changesEnded)
            during.push_back (t);

    juce::StringArray offsets;
    for (auto t : during)
        offsets.add (juce::String (juce::roundToInt (t - start)));
    SCOPED_TRACE (offsets.joinIntoString (" "));

    // The lower bounds allow for JUCE's timer thread, which charges a timer
    // started while the message thread is busy with the time it waited.
    ASSERT_GE (during.size(), 2u);
    EXPECT_GE (during[0] - start, 4600.0);
    EXPECT_LE (during[0] - start, 5500.0 + 400.0);

    for (size_t i = 1; i < during.size(); ++i)
    {
        EXPECT_GE (during[i] - during[i - 1], 4600.0);
        EXPECT_LE (during[i] - during[i - 1], 5700.0 + 400.0);
    }

    const auto last = root["volume"];
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return readBack()["volume"] == last; }, 3000));
}

//==============================================================================
// The writer used by both the settings file and the library files: a child
// process killed in the middle of its writes leaves the old or the new file.
namespace
{
    const char* crashTargetVariable = "MIVU_CRASH_WRITE_TARGET";

    juce::MemoryBlock crashContent (char fill)
    {
        juce::MemoryBlock block (2 * 1024 * 1024);
        block.fillWith ((juce::uint8) fill);
        return block;
    }
}

TEST (SafeFileOperationsChild, DISABLED_WritesUntilKilled)
{
    const auto* path = std::getenv (crashTargetVariable);
    if (path == nullptr)
        GTEST_SKIP();

    const juce::File target (path);
    const auto a = crashContent ('a'), b = crashContent ('b');

    for (int i = 0;; ++i)
    {
        const auto& content = (i % 2 == 0) ? a : b;
        ASSERT_TRUE (SafeFileOperations::replaceFileContent (target, content.getData(), content.getSize()).wasOk());

        if (i == 1)
            target.getSiblingFile ("ready").create();
    }
}

TEST (SafeFileOperations, ProcessKilledMidWriteLeavesTheOldOrTheNewBytes)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("mivu-crash-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto target = folder.getChildFile ("MivuCompanion.properties");
    const auto a = crashContent ('a'), b = crashContent ('b');
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    juce::Random random (1234);

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE (round);
        folder.getChildFile ("ready").deleteFile();

        ::setenv (crashTargetVariable, target.getFullPathName().toRawUTF8(), 1);
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray { self,
                                                      "--gtest_filter=SafeFileOperationsChild.DISABLED_WritesUntilKilled",
                                                      "--gtest_also_run_disabled_tests" },
                                  0));
        ::unsetenv (crashTargetVariable);

        ASSERT_TRUE (mivutest::pumpUntil ([&] { return folder.getChildFile ("ready").exists(); }, 20000));
        mivutest::pumpFor (random.nextInt (60));
        ASSERT_TRUE (child.kill());
        child.waitForProcessToFinish (5000);

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (target.loadFileAsData (onDisk));
        EXPECT_TRUE (onDisk == a || onDisk == b) << "size " << onDisk.getSize();
    }

    folder.deleteRecursively();
}

TEST (SafeFileOperations, PlainFileNames)
{
    struct Case { const char* name; bool plain; };
    const Case cases[] = {
        { "Song.song", true }, { "My Song (2).song", true }, { "..hidden.song", true },
        { "", false }, { ".", false }, { "..", false }, { "../x.song", false }, { "a/b.song", false },
        { "a\\b.song", false }, { "tab\there.song", false }, { "line\nbreak.song", false }, { "del\x7f.song", false },
        { "~Chill.song", false }, { "~", false }, { "Chill~.song", true }, { "a~b.song", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SafeFileOperations::isPlainFileName (juce::String::fromUTF8 (c.name)), c.plain) << c.name;
}

TEST (SafeFileOperations, OutsideNamesMadePlain)
{
    struct Case { const char* name; const char* plain; };
    const Case cases[] = {
        { "AC/DC", "AC_DC" }, { "  AC/DC  ", "AC_DC" }, { "a\\b", "a_b" }, { "tab\there", "tab_here" },
        { "del\x7f", "del_" }, { "../up", ".._up" }, { ".", "_" }, { "..", "__" }, { " .. ", "__" },
        { "", "Fallback" }, { " \t\n ", "Fallback" }, { "Caf\xc3\xa9/Bar", "Caf\xc3\xa9_Bar" },
        { "Already fine", "Already fine" }, { "~Chill~", "_Chill~" }, { " ~ ", "_" },
    };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (const auto& c : cases)
    {
        const auto plain = SafeFileOperations::toPlainFileName (juce::String::fromUTF8 (c.name), "Fallback");
        EXPECT_EQ (plain, juce::String::fromUTF8 (c.plain)) << c.name;
        EXPECT_TRUE (SafeFileOperations::isPlainFileName (plain)) << c.name;
        // JUCE reads a name that starts with "~" as a home folder's path.
        EXPECT_EQ (folder.getChildFile (plain).getParentDirectory(), folder) << c.name;
    }
}

TEST (SafeFileOperations, AReplacedFileKeepsItsPermissionsAndALinkStaysALink)
{
    mivutest::ScopedTempFolder temp ("mivu-safe-replace");
    const auto target = temp.folder.getChildFile ("Song.song");
    ASSERT_TRUE (target.replaceWithText ("old"));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    const auto link = temp.folder.getChildFile ("Link.song");
    ASSERT_EQ (::symlink ("Song.song", link.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (SafeFileOperations::replaceFileContent (link, juce::String ("new")).wasOk());

    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 2) << "no temporary file left";
}

TEST (SafeFileOperations, ReadsWholeFilesOfEverySizeAndThoseThatTellNone)
{
    const auto folder = mivutest::makeUniqueTempFolder ("mivu-read-file");
    juce::Random random (7);

    // Around the sizes where the room it reads into is made or grows.
    for (const size_t size : { (size_t) 0, (size_t) 1, (size_t) 4095, (size_t) 65535, (size_t) 65536, (size_t) 65537, (size_t) 300000 })
    {
        SCOPED_TRACE (size);
        juce::MemoryBlock written (size);
        for (size_t i = 0; i < size; ++i)
            written[i] = (char) random.nextInt (256);

        const auto file = folder.getChildFile ("bytes" + juce::String ((juce::int64) size));
        ASSERT_TRUE (size == 0 ? file.create().wasOk() : file.replaceWithData (written.getData(), written.getSize()));

        juce::MemoryBlock read ("left over", 9);
        ASSERT_TRUE (SafeFileOperations::readFile (file, read).wasOk());
        EXPECT_TRUE (read == written);
    }

    // A file whose size says nothing of its content.
    juce::MemoryBlock read;
    const juce::File told ("/proc/self/cmdline");
    juce::FileInputStream in (told);
    ASSERT_TRUE (in.openedOk());
    juce::MemoryBlock expected;
    in.readIntoMemoryBlock (expected);
    ASSERT_TRUE (SafeFileOperations::readFile (told, read).wasOk());
    EXPECT_GT (read.getSize(), 0u);
    EXPECT_TRUE (read == expected);

    juce::MemoryBlock missing ("left over", 9);
    EXPECT_TRUE (SafeFileOperations::readFile (folder.getChildFile ("missing"), missing).failed());
    EXPECT_EQ (missing.getSize(), 0u);
    folder.deleteRecursively();
}
