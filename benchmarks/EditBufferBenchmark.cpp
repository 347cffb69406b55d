// What the edit buffer costs on the message thread: the once-a-second
// comparison of a full song (four parts, full patches, 64 KiB of loop events
// each) with an identical library copy, so it runs to the end; and a whole
// Lead patch arriving from the device (99 mirrored parameters).

#include "device/MivuProperties.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongLibrary.h"
#include "tests/support/TestTrees.h"

#include <benchmark/benchmark.h>

namespace
{
    void fillPatch (juce::ValueTree patch, juce::Random& random)
    {
        for (int i = 0; i < patch.getNumProperties(); ++i)
        {
            const auto id = patch.getPropertyName (i);
            if (patch[id].isInt())
                patch.setProperty (id, random.nextInt (256), nullptr);
        }
        for (auto child : patch)
            fillPatch (child, random);
    }

    juce::String randomBase64 (juce::Random& random, int numBytes)
    {
        juce::MemoryBlock block ((size_t) numBytes);
        random.fillBitsRandomly (block.getData(), block.getSize());
        return block.toBase64Encoding();
    }

    struct FullSongOnDevice
    {
        FullSongOnDevice()
        {
            juce::Random random (27);
            device.wrap (trees.device());
            library.init (trees.runtimeRoot, true);

            fillPatch (device.kitPatch.getValueTree(), random);
            for (auto* synth : { &device.synthPatch1, &device.synthPatch2, &device.synthPatch3 })
                fillPatch (synth->getValueTree(), random);

            for (auto mode : { MivuMode::drums, MivuMode::bass, MivuMode::chords, MivuMode::lead })
            {
                auto loop = device.getLoopDataMember (mode)->getValueTree();
                loop.setProperty (MivuLoopData::EventDataPropertyId, randomBase64 (random, 64 * 1024), nullptr);
                loop.setProperty (MivuLoopData::NBarsPropertyId, 8, nullptr);
                loop.setProperty (MivuLoopData::EventDataCrcPropertyId, "1234abcd", nullptr);

                std::vector<juce::String> modifiers, seekers;
                for (int i = 0; i < 8; ++i)
                {
                    modifiers.push_back (randomBase64 (random, 177));
                    seekers.push_back (randomBase64 (random, 64));
                }
                device.setModifiers (mode, modifiers);
                device.setSeekers (mode, seekers);
            }

            device.setValue<juce::String> ("Benchmark", MivuProperties::SongNamePropertyId, true);
            manager.init (trees.persistentRoot, trees.runtimeRoot);

            library.getValueTree().appendChild (SongEditBufferManager::getEditBufferVT (trees.runtimeRoot).createCopy(), nullptr);
        }

        mivutest::TestTrees trees;
        MivuProperties device;
        SongLibrary library;
        SongEditBufferManager manager;
    };

    void isModifiedOnAFullSong (benchmark::State& state)
    {
        FullSongOnDevice rig;
        if (rig.manager.isModified())
            state.SkipWithError ("the library copy should match the buffer");

        for (auto _ : state)
            benchmark::DoNotOptimize (rig.manager.isModified());
    }

    // Two Lead presets in turn that differ in every parameter, loaded into
    // the device tree as the preset library does; with the edit buffer the
    // 99 copy callbacks run inside each load.
    void loadLeadPatches (benchmark::State& state, MivuProperties& device)
    {
        juce::Random random (4);
        juce::ValueTree patches[2];
        for (int p = 0; p < 2; ++p)
        {
            patches[p] = device.synthPatch3.getValueTree().createCopy();
            for (int i = 0; i < patches[p].getNumProperties(); ++i)
                if (const auto id = patches[p].getPropertyName (i); patches[p][id].isInt())
                    patches[p].setProperty (id, random.nextInt (128) * 2 + p, nullptr);
        }

        int next = 0;
        for (auto _ : state)
        {
            device.setPatch (patches[next]);
            next ^= 1;
        }
    }

    void leadPatchLoadWithEditBuffer (benchmark::State& state)
    {
        FullSongOnDevice rig;
        loadLeadPatches (state, rig.device);
    }

    // The same loads on a device tree that nobody mirrors, for scale.
    void leadPatchLoadWithoutEditBuffer (benchmark::State& state)
    {
        mivutest::TestTrees trees;
        MivuProperties device;
        device.wrap (trees.device());
        loadLeadPatches (state, device);
    }
}

BENCHMARK (isModifiedOnAFullSong)->Unit (benchmark::kMicrosecond);
BENCHMARK (leadPatchLoadWithEditBuffer)->Unit (benchmark::kMicrosecond);
BENCHMARK (leadPatchLoadWithoutEditBuffer)->Unit (benchmark::kMicrosecond);
