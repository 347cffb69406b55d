// What the loop browser's grid costs for 100, 1000 and 5000 loops: a full
// rebuild of the tiles, what a search keystroke and a sort of the list
// cost (they move, hide and show the tiles the grid has), and one scroll
// step, where every position change of the overlay lays out every tile
// again. Each should fit well inside a 16 ms frame.

#include "content/LoopLibrary.h"
#include "content/EntryFileNames.h"
#include "content/LoopEntry.h"
#include "content/LoopList.h"
#include "gui/browsers/LoopBrowserComponent.h"
#include "tests/support/TestTrees.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double frameMs = 16.0;

    struct LoopGrid
    {
        explicit LoopGrid (int loops)
        {
            library.init (trees.runtimeRoot, true);
            LoopList list;
            list.wrap (library.getValueTree().getChildWithProperty (LoopList::ModePropertyId, "Drums"));
            for (int i = 0; i < loops; ++i)
                list.createNewLoop ("Loop " + juce::String (i), 4.0, 120.0, "C major", "groove, funk", "", {});

            browser.setSize (975, 560);
            browser.init (trees.persistentRoot, trees.runtimeRoot);
        }

        mivutest::TestTrees trees;
        LoopLibrary library;
        LoopBrowserComponent browser { MivuMode::drums };
    };

    template <typename Step>
    void timed (benchmark::State& state, const char* counter, Step&& step)
    {
        double totalMs = 0.0;
        for (auto _ : state)
        {
            const double start = juce::Time::getMillisecondCounterHiRes();
            step();
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
        }
        const double meanMs = totalMs / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        state.counters[counter] = meanMs;
        state.counters["share_of_16ms_frame"] = meanMs / frameMs;
    }

    void loopGridRebuild (benchmark::State& state)
    {
        LoopGrid grid ((int) state.range (0));
        timed (state, "rebuild_ms", [&] { grid.browser.rebuildBrowserEntryList(); });
    }

    void loopGridSearchKeystroke (benchmark::State& state)
    {
        LoopGrid grid ((int) state.range (0));
        grid.browser.setFilter ("loop");
        bool longer = true;
        timed (state, "keystroke_ms", [&]
        {
            grid.browser.setFilter (longer ? "loop 1" : "loop");
            longer = ! longer;
        });
    }

    // The list re-sorted after its first loop was renamed to sort last, and
    // back again: one move each time.
    void loopGridSort (benchmark::State& state)
    {
        LoopGrid grid ((int) state.range (0));
        auto list = grid.browser.loopList.getValueTree();
        EntryFileNames::sortByName (list);
        bool last = true;
        timed (state, "sort_ms", [&]
        {
            auto moved = list.getChild (last ? 0 : list.getNumChildren() - 1);
            moved.setProperty (LoopEntry::NamePropertyId, last ? "zz Loop" : "A Loop", nullptr);
            EntryFileNames::sortByName (list);
            last = ! last;
        });
    }

    // One position change of the overlay, back and forth over the range.
    void loopGridScrollStep (benchmark::State& state)
    {
        LoopGrid grid ((int) state.range (0));
        auto& overlay = grid.browser.scrollOverlay;
        double position = 0.0, step = 7.0;
        timed (state, "scroll_step_ms", [&]
        {
            position += step;
            if (position <= overlay.getScrollRange().getStart() || position >= overlay.getScrollRange().getEnd())
                step = -step;
            overlay.setScrollPosition (position);
        });
    }
}

BENCHMARK (loopGridRebuild)->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (loopGridSearchKeystroke)->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (loopGridSort)->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (loopGridScrollStep)->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
