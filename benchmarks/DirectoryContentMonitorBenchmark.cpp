// The monitor walks every library folder once a second for the life of the
// application, so one pass over an unchanged folder is its idle cost. CPU
// time is the figure that matters: the pass pauses 1 ms after each entry
// file, so its wall time is mostly sleep.
#include "foundation/DirectoryContentMonitor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
    class BenchMonitor : public DirectoryContentMonitor
    {
    public:
        BenchMonitor() : DirectoryContentMonitor ("Benchmark") {}
        ~BenchMonitor() override { stopMonitoring(); }

        using DirectoryContentMonitor::scanDirectories;
        int added = 0, removed = 0;

    protected:
        bool isDesiredFile (juce::File file) override { return file.hasFileExtension (".song"); }
        juce::ValueTree addEntry (int, juce::File file) override { ++added; return loadVT (file); }
        void removeEntry (int, juce::String, juce::String) override { ++removed; }
        int getMaxNameLength() override { return 62; }
        void ensureInternalNameMatchesFileName (int, juce::ValueTree, juce::String) override {}
    };

    struct Library
    {
        explicit Library (int numEntries)
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("mivu-monitor-bench-" + juce::Uuid().toString());
            folder.createDirectory();

            for (int i = 0; i < numEntries; ++i)
            {
                juce::ValueTree song ("SongEntry");
                song.setProperty ("name", "Song " + juce::String (i), nullptr);
                song.setProperty ("tempo", 120, nullptr);
                const auto file = folder.getChildFile ("Song " + juce::String (i) + ".song");
                file.replaceWithText (song.createXml()->toString());

                // Settled, as a library that was there before the start.
                file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10.0));
            }
        }

        ~Library() { folder.deleteRecursively(); }

        juce::File folder;
    };
}

static void BM_IdleScanPass (benchmark::State& state)
{
    const auto numEntries = (int) state.range (0);
    Library library (numEntries);
    BenchMonitor monitor;
    monitor.addDirectoryToMonitor (library.folder, 0);

    // The first pass reads every file; the timed passes find nothing new.
    monitor.scanDirectories();
    if (monitor.added != numEntries)
        state.SkipWithError ("first pass did not add every entry");

    for (auto _ : state)
        monitor.scanDirectories();

    if (monitor.added != numEntries || monitor.removed != 0)
        state.SkipWithError ("an idle pass changed the library");

    state.counters["entries"] = numEntries;
}

BENCHMARK (BM_IdleScanPass)->Arg (10000)->Iterations (3)->Unit (benchmark::kMillisecond);
