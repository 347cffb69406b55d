// What a preset load costs in the device state tree: every patch parameter
// write passes the dispatcher of each listening device-tree wrapper.

#include "device/MivuProperties.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
    struct Listeners
    {
        Listeners()
        {
            engine.init (runtimeRoot, true);
            engine.onUpdateCommand = [this] (juce::uint8) { ++updates; };
            engine.startListening();

            // The engine's parameter callbacks on the Lead patch.
            for (size_t i = 0; i < MivuSynthPatch::numParameters; ++i)
                engine.synthPatch3.getParameterCallback (i) = [this] (juce::uint8 v) { sum += v; };
            engine.synthPatch3.startListening();

            for (auto& screen : screens)
            {
                screen.wrap (engine.getValueTree());
                screen.onPresetNameChange = [] (MivuMode::ModeId, juce::String) {};
                screen.startListening();
            }

            library.wrap (engine.getValueTree());
        }

        juce::ValueTree runtimeRoot { "Runtime" };
        MivuProperties engine, library;
        MivuProperties screens[4];
        int updates = 0;
        juce::int64 sum = 0;
    };

    juce::ValueTree leadPreset (int seed)
    {
        MivuSynthPatch made;
        made.init ({}, true);
        auto patch = made.getValueTree();
        patch.setProperty (MivuSynthPatch::ModePropertyId, "Lead", nullptr);
        juce::Random rng (seed);
        for (const auto& id : MivuSynthPatch::getParameterIds())
            patch.setProperty (id, rng.nextInt (256), nullptr);

        juce::ValueTree preset ("PresetEntry");
        preset.setProperty ("name", "Bench " + juce::String (seed), nullptr);
        juce::ValueTree sound ("SoundPreset");
        sound.appendChild (patch, nullptr);
        preset.appendChild (sound, nullptr);
        return preset;
    }
}

static void BM_SetPatchLeadPreset (benchmark::State& state)
{
    Listeners listeners;
    const juce::ValueTree presets[] = { leadPreset (1), leadPreset (2) };
    int next = 0;

    for (auto _ : state)
    {
        listeners.library.setPatch (presets[next].getChild (0).getChild (0));
        next ^= 1;
    }

    benchmark::DoNotOptimize (listeners.sum);
    state.SetItemsProcessed (state.iterations() * (juce::int64) MivuSynthPatch::numParameters);
}
BENCHMARK (BM_SetPatchLeadPreset);

static void BM_PatchParameterWrite (benchmark::State& state)
{
    Listeners listeners;
    auto lead = listeners.engine.synthPatch3.getValueTree();
    const juce::Identifier cutoff ("filterCutoff");
    int value = 0;

    for (auto _ : state)
        lead.setProperty (cutoff, (++value) & 0xff, nullptr);

    benchmark::DoNotOptimize (listeners.sum);
}
BENCHMARK (BM_PatchParameterWrite);
