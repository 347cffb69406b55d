// What the folder thread spends on one new library file before the entry
// joins its library: reading it, checking and parsing the XML, and the
// song's structure update, on a factory song of 32 KB. The pass pauses 1 ms
// after each file it reads, so this cost comes on top of that floor.
#include "BinaryData.h"
#include "content/FactoryContent.h"
#include "foundation/DirectoryContentMonitor.h"
#include "foundation/OutsideText.h"
#include "foundation/SafeFileOperations.h"
#include "foundation/XmlTreeWriter.h"
#include "songs/SongEntry.h"
#include "songs/SongManager.h"
#include "tests/support/UniqueTempFolder.h"

#include <benchmark/benchmark.h>

#include <string>

#include <unistd.h>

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

namespace
{
    // A song of `attributes` attributes in one element, as measured with
    // two hundred thousand; or the largest within the limits: elements of
    // 1023 attributes up to 4 MB.
    std::string songOfAttributes (int attributes, int elements)
    {
        std::string text ("<SongEntry name=\"Other\"");
        for (int e = 0; e < elements; ++e)
        {
            if (e > 0)
                text += e == 1 ? "><Mode" : "/><Mode";
            for (int i = 0; i < attributes; ++i)
                text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
        }
        return text + (elements > 1 ? "/></SongEntry>" : " tempo=\"120.0\"/>");
    }

    struct HostileFile
    {
        explicit HostileFile (int which)
        {
            data = mivutest::makeUniqueTempFolder ("mivu-hostile-read-bench");
            file = data.getChildFile ("Hostile.song");
            std::string text;

            if (which == 0)
                text = songOfAttributes (200000, 1);
            else if (which == 1)
                text = "<SongEntry name=\"Sparse\"/>";
            else
                for (int elements = 2;; elements += 8)
                    if (const auto next = songOfAttributes (1022, elements + 8); (juce::int64) next.size() > OutsideText::maximumLibraryFileBytes)
                        break;
                    else
                        text = next;

            file.replaceWithData (text.data(), text.size());
            if (which == 1)
                (void) ::truncate (file.getFullPathName().toRawUTF8(), (off_t) 4 << 30);
        }

        ~HostileFile() { data.deleteRecursively(); }

        juce::File data, file;
    };
}

// What the scan spends on a hostile file: the measured song of two hundred
// thousand attributes and a sparse 4 GB file (both refused), and the
// largest file within the limits, read whole.
static void BM_LoadHostileFile (benchmark::State& state)
{
    HostileFile hostile ((int) state.range (0));
    ReadingMonitor monitor;
    bool read = false;

    for (auto _ : state)
    {
        auto tree = monitor.loadVT (hostile.file);
        read = tree.isValid();
        benchmark::DoNotOptimize (read);
    }

    state.counters["file_bytes"] = (double) hostile.file.getSize();
    state.counters["read"] = read ? 1 : 0;
    state.SetLabel (juce::StringArray { "200000 attributes", "sparse 4 GB", "largest within the limits" }[(int) state.range (0)].toStdString());
}

// Writing that largest file's tree: in one pass, and through its XmlElement
// (whose attributes are set each through a search of those already set).
static void BM_WriteLargestEntry (benchmark::State& state)
{
    HostileFile hostile (2);
    ReadingMonitor monitor;
    const auto tree = monitor.loadVT (hostile.file);

    for (auto _ : state)
    {
        if (state.range (0) == 0)
            benchmark::DoNotOptimize (XmlTreeWriter::write (tree).getSize());
        else
            benchmark::DoNotOptimize (tree.createXml()->toString().length());
    }

    state.SetLabel (state.range (0) == 0 ? "one pass" : "through XmlElement");
}

BENCHMARK (BM_LoadHostileFile)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteLargestEntry)->DenseRange (0, 1)->Unit (benchmark::kMillisecond);
