// The debug-log export runs on the message thread at deflate level 9, so the
// window stands still while it runs: a 10 MB debug log, a firmware log and
// 50 backup files of 40 KB each, packed into "MivuLogFiles.zip".

#include "foundation/RuntimeProperties.h"
#include "gui/settings/LegalScreenComponent.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <benchmark/benchmark.h>

namespace
{
    // Log-like text: timestamps, sources and varying numbers, so it
    // compresses like a real log rather than like a repeated line.
    juce::String logText (juce::Random& random, int bytes)
    {
        juce::MemoryOutputStream text;
        const char* sources[] = { "QuorComm", "Mivu", "SongManager", "PresetManager", "FW Update Thread" };
        int line = 0;
        while (text.getDataSize() < (size_t) bytes)
            text << "[" << juce::String (line++).paddedLeft ('0', 10) << "]+" << random.nextInt (9999)
                 << " [t:MessageManager] (" << sources[random.nextInt (5)] << ") -> value " << random.nextInt (1 << 20)
                 << " of " << juce::String::toHexString (random.nextInt64()) << "\n";
        return text.toString();
    }

    void LogExport (benchmark::State& state)
    {
        juce::Random random (7);
        const auto folder = mivutest::makeUniqueTempFolder ("mivu-log-export-bench");
        const auto data = folder.getChildFile ("data");
        const auto backups = data.getChildFile ("Songs/debugBackupFiles");
        backups.createDirectory();
        data.getChildFile ("DebugLog").replaceWithText (logText (random, 10 * 1024 * 1024));
        data.getChildFile ("FWUpdateLog.txt").replaceWithText (logText (random, 64 * 1024));
        for (int i = 0; i < 50; ++i)
            backups.getChildFile ("backup" + juce::String (i) + ".song").replaceWithText (logText (random, 40 * 1024));

        mivutest::TestTrees trees;
        RuntimeProperties runtime;
        runtime.wrap (trees.runtimeRoot);
        runtime.setValue<juce::String> (data.getFullPathName(), RuntimeProperties::AppDataPathPropertyId, true);

        LegalScreenComponent page;
        page.init (trees.runtimeRoot);
        const auto target = folder.getChildFile ("export");
        target.createDirectory();

        for (auto _ : state)
            page.exportLogsTo (target);

        const auto archive = target.getChildFile (LegalScreenComponent::archiveName);
        state.counters["archive_MB"] = (double) archive.getSize() / (1024.0 * 1024.0);
        state.counters["input_MB"] = (10.0 * 1024 * 1024 + 64 * 1024 + 50 * 40 * 1024) / (1024.0 * 1024.0);
        folder.deleteRecursively();
    }
}

BENCHMARK (LogExport)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
