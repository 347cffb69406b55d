// What a user with a large library sees at start-up: the preset and song
// managers fill their libraries from a data folder of N songs (copies of a
// factory song under other names) and P presets, while the browsers screen
// is open in a window, built and started in the application's order. A
// probe on the message thread reports the longest wait of a message posted
// every 2 ms (no pass of the message loop is longer), and the time until the
// song grid shows every song in name order, against the floor of the folder
// pass (1 ms a file). Then renames with the grid open: the first song
// renamed so that it sorts last, nine times; the slowest and the median.
// Needs an X display: xvfb-run -a -s "-screen 0 1280x800x24" <this benchmark>.

#include "benchmarks/LibraryCopies.h"
#include "content/PresetManager.h"
#include "gui/browsers/BrowsersContentComponent.h"
#include "gui/browsers/SongBrowserEntryComponent.h"
#include "songs/SongEntry.h"
#include "songs/SongManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"
#include "tests/support/X11Probe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // One message in flight at a time, posted 2 ms after the last one ran.
    class MessageLoopProbe : private juce::Thread
    {
    public:
        MessageLoopProbe() : juce::Thread ("MessageLoopProbe") { startThread(); }
        ~MessageLoopProbe() override { stopThread (2000); }

        double longestMs() const { return state->longestMs.load(); }
        void reset() { state->longestMs = 0.0; }

    private:
        struct State
        {
            std::atomic<double> longestMs { 0.0 };
            std::atomic<bool> answered { true };
        };

        void run() override
        {
            while (! threadShouldExit())
            {
                state->answered = false;
                const auto posted = nowMs();
                juce::MessageManager::callAsync ([s = state, posted]
                {
                    const auto waited = nowMs() - posted;
                    if (waited > s->longestMs.load())
                        s->longestMs = waited;
                    s->answered = true;
                });

                while (! state->answered && ! threadShouldExit())
                    wait (1);
                wait (2);
            }
        }

        std::shared_ptr<State> state = std::make_shared<State>();
    };

    juce::String shuffledName (const juce::String& prefix, int i, int n)
    {
        // A stride prime to n visits every number once, in no order.
        return prefix + " " + juce::String (((juce::int64) i * 7919) % n).paddedLeft ('0', 5);
    }

    juce::File makeDataFolder (int songs, int presets)
    {
        const auto data = mivutest::makeUniqueTempFolder ("mivu-library-start-bench");
        return fillLibraryWithCopies (data, songs, presets, shuffledName) ? data : juce::File();
    }

    // JUCE looks the window manager's atoms up once, when main starts it:
    // they are made before that.
    const bool atomsMade = x11probe::prepare();

    struct Screen
    {
        explicit Screen (const juce::File& data)
        {
            presetManager.init (trees.persistentRoot, trees.runtimeRoot, data.getChildFile (PresetManager::PresetsFolderName).getFullPathName());
            songManager.init (trees.persistentRoot, trees.runtimeRoot, data.getChildFile (SongManager::SongsFolderName).getFullPathName());
            screen.setSize (975, 612);
            screen.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            screen.setVisible (true);
            screen.init (trees.persistentRoot, trees.runtimeRoot);
        }

        ~Screen() { screen.removeFromDesktop(); }

        const SongBrowserComponent& grid() const { return screen.songContent.songBrowser; }

        juce::ValueTree songLibrary() const { return trees.runtimeRoot.getChildWithName ("SongLibrary"); }

        int presetCount() const
        {
            int count = 0;
            for (const auto& list : trees.runtimeRoot.getChildWithName ("PresetLibrary"))
                count += list.getNumChildren();
            return count;
        }

        // Every song has its tile, in name order, and no sort is pending.
        bool gridFilled (int songs) const
        {
            const auto& tiles = grid().getTiles();
            if ((int) tiles.size() != songs + 1 || songManager.isTimerRunning())
                return false;
            juce::String previous;
            for (size_t i = 1; i < tiles.size(); ++i)
            {
                auto* tile = dynamic_cast<SongBrowserEntryComponent*> (tiles[i].get());
                if (tile == nullptr || (i > 1 && previous.compare (tile->nameCaption) > 0))
                    return false;
                previous = tile->nameCaption;
            }
            return true;
        }

        mivutest::TestTrees trees;
        PresetManager presetManager;
        SongManager songManager;
        BrowsersContentComponent screen;
    };

    void StartOverALibrary (benchmark::State& state)
    {
        const int extraSongs = (int) state.range (0), extraPresets = (int) state.range (1);
        const int songs = extraSongs + 2, presets = extraPresets + 12;
        if (! atomsMade)
        {
            state.SkipWithError ("no X display");
            return;
        }
        const auto data = makeDataFolder (extraSongs, extraPresets);
        if (data == juce::File())
        {
            state.SkipWithError ("no factory content");
            return;
        }

        constexpr int renames = 9;
        double fillMs = 0.0, presetsMs = 0.0, longestMs = 0.0, renameMs = 0.0, renameLongestMs = 0.0, renameMedianMs = 0.0;
        for (auto _ : state)
        {
            MessageLoopProbe probe;
            const auto start = nowMs();
            Screen screen (data);

            const bool filled = mivutest::pumpUntil ([&]
            {
                if (presetsMs == 0.0 && screen.presetCount() == presets)
                    presetsMs = nowMs() - start;
                return screen.gridFilled (songs) && presetsMs > 0.0;
            }, 300000);
            fillMs = nowMs() - start;
            longestMs = probe.longestMs();
            if (! filled)
            {
                state.SkipWithError ("the grid did not fill");
                break;
            }

            // The first song renamed so that it sorts last, the grid open,
            // a few times over: the slowest and the middle one are reported.
            mivutest::pumpFor (1500);
            std::vector<double> listenersMs, longestPassMs;
            for (int r = 0; r < renames; ++r)
            {
                probe.reset();
                auto first = screen.songLibrary().getChild (0);
                const auto renameStart = nowMs();
                first.setProperty (SongEntry::NamePropertyId, "zz Renamed " + juce::String (r).paddedLeft ('0', 2), nullptr);
                listenersMs.push_back (nowMs() - renameStart);
                mivutest::pumpUntil ([&] { return screen.gridFilled (songs); }, 60000);
                mivutest::pumpFor (200);
                longestPassMs.push_back (probe.longestMs());
            }
            std::sort (listenersMs.begin(), listenersMs.end());
            std::sort (longestPassMs.begin(), longestPassMs.end());
            renameMs = listenersMs.back();
            renameLongestMs = longestPassMs.back();
            renameMedianMs = longestPassMs[longestPassMs.size() / 2];
            state.SetIterationTime (fillMs / 1000.0);
        }

        state.counters["songs"] = songs;
        state.counters["presets"] = presets;
        state.counters["grid_filled_ms"] = fillMs;
        state.counters["presets_filled_ms"] = presetsMs;
        state.counters["song_floor_ms"] = songs;
        state.counters["longest_pass_ms"] = longestMs;
        state.counters["rename_listeners_ms"] = renameMs;
        state.counters["rename_longest_pass_ms"] = renameLongestMs;
        state.counters["rename_median_pass_ms"] = renameMedianMs;
        data.deleteRecursively();
    }
}

BENCHMARK (StartOverALibrary)
    ->Args ({ 98, 0 })
    ->Args ({ 998, 0 })
    ->Args ({ 4998, 0 })
    ->Args ({ 4998, 4988 })
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
