// The preset and song managers fill their libraries on the first pass after
// start-up, one file at a time with a 1 ms pause after each, so that pass
// can never take less than 1 ms per file. These report how close the real
// pass comes to that floor, and what the message thread spends sorting;
// then what one rename costs in a large song library.
#include "content/PresetEntry.h"
#include "content/PresetManager.h"
#include "songs/SongEntry.h"
#include "songs/SongManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UniqueTempFolder.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
    // Adds up the time the sort timer takes on the message thread.
    template <typename Manager>
    class TimedManager : public Manager
    {
    public:
        ~TimedManager() override { this->stopMonitoring(); }

        double sortSeconds = 0.0;
        int sorts = 0;

    protected:
        void timerCallback() override
        {
            const auto start = juce::Time::getHighResolutionTicks();
            Manager::timerCallback();
            sortSeconds += juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
            ++sorts;
        }
    };

    juce::String fileText (const juce::ValueTree& tree) { return tree.createXml()->toString(); }

    juce::ValueTree makeSong (const juce::String& name)
    {
        SongEntry song;
        song.init ({}, true);
        song.setName (name);
        SongEntry::updateStructure (song.getValueTree());
        return song.getValueTree();
    }

    juce::ValueTree makePreset (const juce::String& name)
    {
        PresetEntry preset;
        preset.init ({}, true);
        preset.setValue<juce::String> (name, PresetEntry::NamePropertyId, true);
        return preset.getValueTree();
    }

    // Names in no particular order, so the sorts have work to do.
    juce::String shuffledName (const juce::String& prefix, int i)
    {
        return prefix + " " + juce::String ((i * 7919) % 10007);
    }

    int countChildren (const juce::ValueTree& tree)
    {
        int count = 0;
        for (const auto& list : tree)
            count += list.getNumChildren();
        return count;
    }
}

static void BM_FirstPassFillsBothLibraries (benchmark::State& state)
{
    const int numPresets = (int) state.range (0), numSongs = (int) state.range (1);
    const auto data = mivutest::makeUniqueTempFolder ("mivu-manager-bench");
    const auto songsFolder = data.getChildFile (SongManager::SongsFolderName);
    songsFolder.createDirectory();

    for (int i = 0; i < numSongs; ++i)
    {
        const auto name = shuffledName ("Song", i);
        songsFolder.getChildFile (name + SongManager::songFileExtension).replaceWithText (fileText (makeSong (name)));
    }

    const auto presetsFolder = data.getChildFile (PresetManager::PresetsFolderName);
    const auto perMode = numPresets / (int) MivuMode::modeData.size();

    for (const auto& mode : MivuMode::modeData)
    {
        const auto modeFolder = presetsFolder.getChildFile (mode.name);
        modeFolder.createDirectory();

        for (int i = 0; i < perMode; ++i)
        {
            const auto name = shuffledName (mode.name, i);
            modeFolder.getChildFile (name + PresetManager::presetFileExtension).replaceWithText (fileText (makePreset (name)));
        }
    }

    // Files written long ago: settled, so read at once, and the pass is
    // timed rather than the settle rule's wait.
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    for (const auto& file : data.findChildFiles (juce::File::findFiles, true))
        file.setLastModificationTime (longAgo);

    double presetSeconds = 0.0, songSeconds = 0.0, sortSeconds = 0.0;
    int sorts = 0;

    for (auto _ : state)
    {
        juce::ValueTree runtimeRoot ("Runtime"), appTree ("MivuApp");
        TimedManager<SongManager> songs;
        TimedManager<PresetManager> presets;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        songs.init (appTree, runtimeRoot, songsFolder.getFullPathName());
        presets.init (appTree, runtimeRoot, presetsFolder.getFullPathName());

        const auto songLibrary = runtimeRoot.getChildWithName ("SongLibrary");
        const auto presetLibrary = runtimeRoot.getChildWithName ("PresetLibrary");

        mivutest::pumpUntil ([&]
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (songSeconds == 0.0 && songLibrary.getNumChildren() == numSongs)
                songSeconds = (now - start) / 1000.0;
            if (presetSeconds == 0.0 && countChildren (presetLibrary) == perMode * (int) MivuMode::modeData.size())
                presetSeconds = (now - start) / 1000.0;
            return songSeconds > 0.0 && presetSeconds > 0.0;
        }, 120000);

        // Let the last sorts run.
        mivutest::pumpUntil ([&] { return ! songs.isTimerRunning() && ! presets.isTimerRunning(); }, 5000);

        if (songSeconds == 0.0 || presetSeconds == 0.0)
            state.SkipWithError ("a library did not fill");

        sortSeconds = songs.sortSeconds + presets.sortSeconds;
        sorts = songs.sorts + presets.sorts;
        state.SetIterationTime (juce::jmax (songSeconds, presetSeconds));
    }

    state.counters["preset_pass_ms"] = presetSeconds * 1000.0;
    state.counters["preset_floor_ms"] = perMode * (int) MivuMode::modeData.size();
    state.counters["song_pass_ms"] = songSeconds * 1000.0;
    state.counters["song_floor_ms"] = numSongs;
    state.counters["sort_ms"] = sortSeconds * 1000.0;
    state.counters["sort_ticks"] = sorts;
    data.deleteRecursively();
}

BENCHMARK (BM_FirstPassFillsBothLibraries)->Args ({ 1000, 500 })->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);

static void BM_RenameInALargeSongLibrary (benchmark::State& state)
{
    const int numSongs = (int) state.range (0);
    const auto data = mivutest::makeUniqueTempFolder ("mivu-rename-bench");
    const auto songsFolder = data.getChildFile (SongManager::SongsFolderName);
    songsFolder.createDirectory();

    for (int i = 0; i < numSongs; ++i)
    {
        const auto name = shuffledName ("Song", i);
        songsFolder.getChildFile (name + SongManager::songFileExtension).replaceWithText (fileText (makeSong (name)));
    }

    juce::ValueTree runtimeRoot ("Runtime"), appTree ("MivuApp");
    auto manager = std::make_unique<TimedManager<SongManager>>();
    auto& songs = *manager;
    songs.init (appTree, runtimeRoot, songsFolder.getFullPathName());
    auto library = runtimeRoot.getChildWithName ("SongLibrary");
    mivutest::pumpUntil ([&] { return library.getNumChildren() == numSongs && ! songs.isTimerRunning(); }, 120000);

    double listenerSeconds = 0.0;
    int renames = 0;
    juce::Random random (5);

    for (auto _ : state)
    {
        songs.sortSeconds = 0.0;
        auto song = library.getChild (random.nextInt (numSongs));
        const auto start = juce::Time::getHighResolutionTicks();
        song.setProperty (SongEntry::NamePropertyId, "Renamed " + juce::String (renames++), nullptr);
        const auto listeners = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        mivutest::pumpUntil ([&] { return ! songs.isTimerRunning(); }, 5000);

        listenerSeconds += listeners;
        state.SetIterationTime (listeners + songs.sortSeconds);
        state.counters["sort_ms"] = songs.sortSeconds * 1000.0;
    }

    state.counters["listeners_ms"] = listenerSeconds * 1000.0 / juce::jmax (1, renames);
    state.counters["songs"] = numSongs;

    // Its last writes land before the folder goes.
    manager.reset();
    data.deleteRecursively();
}

BENCHMARK (BM_RenameInALargeSongLibrary)->Arg (2000)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
