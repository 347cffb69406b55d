// What the folder thread spends on one new library file before the entry
// joins its library: reading it, checking and parsing the XML, and the
// song's structure update, on a factory song of 32 KB. The pass pauses 1 ms
// after each file it reads, so this cost comes on top of that floor.
#include "BinaryData.h"
#include "content/FactoryContent.h"
#include "foundation/DirectoryContentMonitor.h"
#include "foundation/OutsideText.h"
#include "foundation/SafeFileOperations.h"
#include "songs/SongEntry.h"
#include "songs/SongManager.h"
#include "tests/support/UniqueTempFolder.h"

#include <benchmark/benchmark.h>

namespace
{
    class ReadingMonitor : public DirectoryContentMonitor
    {
    public:
        ReadingMonitor() : DirectoryContentMonitor ("Benchmark") {}
        ~ReadingMonitor() override { stopMonitoring(); }

    protected:
        bool isDesiredFile (juce::File) override { return false; }
        juce::ValueTree addEntry (int, juce::File) override { return {}; }
        void removeEntry (int, juce::String, juce::String) override {}
        int getMaxNameLength() override { return 62; }
        void ensureInternalNameMatchesFileName (int, juce::ValueTree, juce::String) override {}
    };

    struct FactorySong
    {
        FactorySong()
        {
            data = mivutest::makeUniqueTempFolder ("mivu-entry-read-bench");
            if (FactoryContent::extract (BinaryData::mivu1_content_2221a27_zip, (size_t) BinaryData::mivu1_content_2221a27_zipSize, data).wasOk())
                file = data.getChildFile (SongManager::SongsFolderName).getChildFile ("Mivu Demo.song");
        }

        ~FactorySong() { data.deleteRecursively(); }

        juce::File data, file;
    };
}

// The whole of it, as the scan reads a new song file.
static void BM_LoadSongFile (benchmark::State& state)
{
    FactorySong song;
    ReadingMonitor monitor;
    if (! song.file.existsAsFile())
    {
        state.SkipWithError ("no factory song");
        return;
    }

    for (auto _ : state)
    {
        auto tree = monitor.loadVT (song.file);
        benchmark::DoNotOptimize (SongEntry::updateStructure (tree));
    }

    state.counters["file_bytes"] = (double) song.file.getSize();
}

// Its parts: the bytes; the checked parse into a tree, through JUCE's
// XmlElement or straight; with the update.
static void BM_LoadSongFileStep (benchmark::State& state)
{
    FactorySong song;
    juce::MemoryBlock bytes;
    if (! song.file.existsAsFile() || SafeFileOperations::readFile (song.file, bytes).failed())
    {
        state.SkipWithError ("no factory song");
        return;
    }

    const auto step = state.range (0);
    for (auto _ : state)
    {
        if (step == 0)
        {
            juce::MemoryBlock read;
            benchmark::DoNotOptimize (SafeFileOperations::readFile (song.file, read).wasOk());
        }
        else if (step == 1)
        {
            auto tree = juce::ValueTree::fromXml (*OutsideText::parseXmlData (bytes));
            benchmark::DoNotOptimize (tree.isValid());
        }
        else if (step == 2)
        {
            auto tree = OutsideText::parseTreeData (bytes);
            benchmark::DoNotOptimize (tree.isValid());
        }
        else
        {
            auto tree = OutsideText::parseTreeData (bytes);
            benchmark::DoNotOptimize (SongEntry::updateStructure (tree));
        }
    }

    state.SetLabel (juce::StringArray { "read", "through XmlElement", "tree", "tree+update" }[(int) step].toStdString());
}

BENCHMARK (BM_LoadSongFile)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadSongFileStep)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
