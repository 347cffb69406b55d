// What one frame of the home view costs while a mode panel's highlight runs:
// the whole view at 975 x 612 painted by the software renderer into an
// image, all four panels' SVG art included. The highlight ticks every 33 ms,
// so a frame should take well under that.

#include "device/MivuProperties.h"
#include "gui/content/QuadViewContentComponent.h"
#include "tests/support/TestTrees.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int width = 975;
    constexpr int height = 612;
    constexpr double tickMs = 33.0;

    struct HomeViewFrame
    {
        HomeViewFrame()
        {
            trees.device().setProperty (MivuProperties::ActiveModePropertyId, (int) MivuMode::chords, nullptr);
            view.init (trees.persistentRoot, trees.runtimeRoot);
            view.setSize (width, height);
            // Laid out with the panels in place, timers left to the frames below.
            juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);
            for (int mode = 0; mode < 4; ++mode)
                view.getPanel (mode).setEmphasised (false);
        }

        // One highlight tick on each moving panel, then a full repaint.
        void frame (std::initializer_list<int> moving)
        {
            for (int mode : moving)
            {
                auto& panel = view.getPanel (mode);
                if (panel.getHighlightLevel() >= 1.0f)
                    panel.setEmphasised (false);
                else if (panel.getHighlightLevel() <= 0.0f)
                    panel.setEmphasised (true);
                panel.highlightStep();
            }

            juce::Graphics g (image);
            view.paintEntireComponent (g, true);
        }

        mivutest::TestTrees trees;
        QuadViewContentComponent view;
        juce::Image image { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
    };

    // Frames timed one by one; the mean against the highlight's tick.
    template <typename Frame>
    void run (benchmark::State& state, Frame&& frame)
    {
        double totalMs = 0.0;
        for (auto _ : state)
        {
            const double start = juce::Time::getMillisecondCounterHiRes();
            frame();
            totalMs += juce::Time::getMillisecondCounterHiRes() - start;
        }

        const double meanMs = totalMs / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        state.counters["frame_ms"] = meanMs;
        state.counters["share_of_33ms_tick"] = meanMs / tickMs;
    }

    // The active panel's highlight rising and falling.
    void homeViewOneHighlight (benchmark::State& state)
    {
        HomeViewFrame home;
        run (state, [&] { home.frame ({ MivuMode::chords }); });
    }

    // After a switch of the active mode: one rising, one falling.
    void homeViewTwoHighlights (benchmark::State& state)
    {
        HomeViewFrame home;
        home.view.getPanel (MivuMode::lead).setEmphasised (true);
        for (int i = 0; i < 15; ++i)
            home.view.getPanel (MivuMode::lead).highlightStep();
        run (state, [&] { home.frame ({ MivuMode::chords, MivuMode::lead }); });
    }

    // Nothing moving: the picture the view paints at rest, for scale.
    void homeViewIdle (benchmark::State& state)
    {
        HomeViewFrame home;
        run (state, [&] { home.frame ({}); });
    }
}

BENCHMARK (homeViewOneHighlight)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (homeViewTwoHighlights)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (homeViewIdle)->Unit (benchmark::kMillisecond)->MinTime (2.0);
