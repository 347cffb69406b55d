// What the song browser's grid costs with 100, 1000 and 5000 songs that all
// have covers: one search keystroke (every song still matches), and the
// first paint of a freshly built grid, whose covers come from the image
// cache.

#include "gui/browsers/SongBrowserComponent.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/support/TestTrees.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::Image coverFor (int i)
    {
        juce::Image image (juce::Image::RGB, 128, 128, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour::fromHSV ((float) (i % 37) / 37.0f, 0.6f, 0.8f, 1.0f));
        g.setColour (juce::Colours::white);
        g.fillEllipse (24.0f, 24.0f, 80.0f, 80.0f);
        return image;
    }

    struct SongGrid
    {
        explicit SongGrid (int songs)
        {
            library.init (trees.runtimeRoot, true);
            for (int i = 0; i < songs; ++i)
            {
                SongEntry song;
                song.init ({}, true);
                song.setName ("Song " + juce::String (i).paddedLeft ('0', 4));
                song.setArtist (i % 2 == 0 ? "The Band" : "");
                song.setTagList ("rock, live");
                song.setCoverImage (coverFor (i));
                library.getValueTree().appendChild (song.getValueTree(), nullptr);
            }

            browser.setSize (911, 535);
            browser.init (trees.persistentRoot, trees.runtimeRoot);
        }

        mivutest::TestTrees trees;
        SongLibrary library;
        SongBrowserComponent browser;
    };

    void report (benchmark::State& state, const char* counter, double totalMs)
    {
        state.counters[counter] = totalMs / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    }

    void songGridSearchKeystroke (benchmark::State& state)
    {
        SongGrid grid ((int) state.range (0));
        grid.browser.setFilter ("s");
        bool longer = true;
        double totalMs = 0.0;
        for (auto _ : state)
        {
            const double start = juce::Time::getMillisecondCounterHiRes();
            grid.browser.setFilter (longer ? "so" : "s");
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
            longer = ! longer;
        }
        report (state, "keystroke_ms", totalMs);
    }

    void songGridFirstPaint (benchmark::State& state)
    {
        SongGrid grid ((int) state.range (0));
        juce::Image frame (juce::Image::ARGB, grid.browser.getWidth(), grid.browser.getHeight(), true);
        double totalMs = 0.0;
        for (auto _ : state)
        {
            grid.browser.rebuildBrowserEntryList();
            const double start = juce::Time::getMillisecondCounterHiRes();
            {
                juce::Graphics g (frame);
                grid.browser.paintEntireComponent (g, false);
            }
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
        }
        report (state, "first_paint_ms", totalMs);
    }
}

BENCHMARK (songGridSearchKeystroke)->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (songGridFirstPaint)->Arg (1000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
