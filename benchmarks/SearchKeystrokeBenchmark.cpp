// What a key typed into the browsers screen's search box costs with N songs
// (all with covers) in an open window: the text goes into the "UI" tree, the
// song grid hides and shows its tiles and lays out the rows near the view,
// and the whole screen paints (into an image of its size, as a frame would).
// One round types "song 12" key by key (5000, 1111, 111 matches...), then
// takes it back key by key to the empty box, which shows every tile again.
// Reported: the median and the slowest keystroke of the rounds, the slowest
// of the clears back to every tile, and the filtering alone (the keystroke
// before the paint).
// Needs an X display: xvfb-run -a -s "-screen 0 1280x800x24" <this benchmark>.

#include "gui/browsers/BrowsersContentComponent.h"
#include "songs/SongEntry.h"
#include "songs/SongLibrary.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/X11Probe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    const bool atomsMade = x11probe::prepare();

    juce::Image coverFor (int i)
    {
        juce::Image image (juce::Image::RGB, 128, 128, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour::fromHSV ((float) (i % 37) / 37.0f, 0.6f, 0.8f, 1.0f));
        return image;
    }

    struct OpenScreen
    {
        explicit OpenScreen (int songs)
        {
            library.init (trees.runtimeRoot, true);
            for (int i = 0; i < songs; ++i)
            {
                SongEntry song;
                song.init ({}, true);
                song.setName ("Song " + juce::String (i).paddedLeft ('0', 4));
                song.setTagList ("rock, live");
                song.setCoverImage (coverFor (i));
                library.getValueTree().appendChild (song.getValueTree(), nullptr);
            }

            UiProperties ui;
            ui.wrap (trees.runtimeRoot);
            ui.setContentView (UiProperties::ContentViewBrowserString, true);
            screen.setSize (975, 612);
            screen.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            screen.setVisible (true);
            screen.init (trees.persistentRoot, trees.runtimeRoot);
            mivutest::pumpFor (500);
        }

        ~OpenScreen() { screen.removeFromDesktop(); }

        // One key: the box's text changes as typing changes it, then the
        // window paints what changed.
        double keystrokeMs (const juce::String& text)
        {
            const auto start = nowMs();
            screen.searchBox.setText (text);
            const auto filtered = nowMs();
            filterMs.push_back (filtered - start);
            {
                juce::Graphics g (frame);
                screen.paintEntireComponent (g, false);
            }
            return nowMs() - start;
        }

        std::vector<double> filterMs;
        juce::Image frame { juce::Image::ARGB, 975, 612, true };

        mivutest::TestTrees trees;
        SongLibrary library;
        BrowsersContentComponent screen;
    };

    void SearchKeystroke (benchmark::State& state)
    {
        if (! atomsMade)
        {
            state.SkipWithError ("no X display");
            return;
        }

        OpenScreen screen ((int) state.range (0));
        const juce::String typed ("song 12");
        std::vector<double> keys, clears;
        for (auto _ : state)
        {
            for (int n = 1; n <= typed.length(); ++n)
                keys.push_back (screen.keystrokeMs (typed.substring (0, n)));
            for (int n = typed.length() - 1; n >= 0; --n)
            {
                keys.push_back (screen.keystrokeMs (typed.substring (0, n)));
                if (n == 0)
                    clears.push_back (keys.back());
            }
            mivutest::pumpFor (20);
        }

        std::sort (keys.begin(), keys.end());
        std::sort (clears.begin(), clears.end());
        state.counters["key_median_ms"] = keys[keys.size() / 2];
        state.counters["key_slowest_ms"] = keys.back();
        state.counters["clear_slowest_ms"] = clears.back();
        state.counters["keys"] = (double) keys.size();
        auto& filterMs = screen.filterMs;
        std::sort (filterMs.begin(), filterMs.end());
        state.counters["filter_median_ms"] = filterMs[filterMs.size() / 2];
        state.counters["filter_slowest_ms"] = filterMs.back();
    }
}

BENCHMARK (SearchKeystroke)->Arg (1000)->Arg (5000)->Iterations (10)->Unit (benchmark::kMillisecond);
