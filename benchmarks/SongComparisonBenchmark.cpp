// What the edit buffer's once-a-second check costs on the message thread:
// two equal full songs, so every item of every mode is read.

#include "tests/songs/SongTrees.h"

#include <benchmark/benchmark.h>

namespace
{
    struct EqualSongs
    {
        EqualSongs()
        {
            first.wrap (songtrees::fullSong());
            second.wrap (songtrees::fromText (songtrees::fileText (first.getValueTree())));
        }

        SongEntry first, second;
        juce::ValueTree runtimeRoot { "Runtime" };
    };

    void compareSongModeData (benchmark::State& state)
    {
        EqualSongs songs;
        for (auto _ : state)
            benchmark::DoNotOptimize (SongEntry::compareSongModeData (songs.first, songs.second, songs.runtimeRoot, 1));
    }

    // The framework's whole-tree equality on the same two trees, for scale.
    void isEquivalentTo (benchmark::State& state)
    {
        EqualSongs songs;
        for (auto _ : state)
            benchmark::DoNotOptimize (songs.first.getValueTree().isEquivalentTo (songs.second.getValueTree()));
    }
}

BENCHMARK (compareSongModeData)->Unit (benchmark::kMicrosecond);
BENCHMARK (isEquivalentTo)->Unit (benchmark::kMicrosecond);
