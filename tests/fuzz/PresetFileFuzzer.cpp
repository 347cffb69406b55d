// Reads arbitrary bytes as a preset file the way the preset folder's monitor
// does: the file's "PresetEntry" tree, brought up to the current shape
// through the manager's own hook, then wrapped as the library wraps it.
//
// Properties:
// - the repair settles: after the next load's repair, none is needed;
// - a repaired preset saved and read again is the same file text, and needs
//   no repair either.

#include "content/PresetEntry.h"
#include "content/PresetManager.h"

#include "tests/fuzz/FuzzSetup.h"

namespace
{
    // The manager's load hooks, called on this thread; its folder thread is
    // never started.
    struct PresetLoader : PresetManager
    {
        using DirectoryContentMonitor::doQueuedFileOperations;
        using DirectoryContentMonitor::loadEntryOfType;

        void upgrade (juce::ValueTree preset) { updateEntryStructure (0, preset); }
    };

    PresetLoader* loader = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce ([] { delete loader; loader = nullptr; });
    loader = new PresetLoader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzzsetup::writeScratchFile ("Fuzzed" + PresetManager::presetFileExtension, data, size);
    auto preset = loader->loadEntryOfType (file, PresetEntry::PresetEntryId);

    if (! preset.isValid())
        return 0;

    // As a scan does: the entry carries its in-memory uuid, so the repair's
    // save is queued (and dropped, there being no folder).
    preset.setProperty (DirectoryContentMonitor::CacheUuidPropertyId, "fuzzed", nullptr);
    loader->upgrade (preset);
    loader->doQueuedFileOperations();
    preset.removeProperty (DirectoryContentMonitor::CacheUuidPropertyId, nullptr);

    // A "key" without a tuning is migrated by the next load, by design: the
    // repair settles by the second run.
    PresetEntry::updateStructure (preset);
    FUZZ_CHECK (! PresetEntry::updateStructure (preset));

    {
        PresetEntry entry;
        entry.wrap (preset);
        entry.getCoverImage();
    }

    const auto saved = fuzzsetup::fileTextOf (preset);
    auto reread = fuzzsetup::treeOfText (saved);
    FUZZ_CHECK (reread.isValid());
    FUZZ_CHECK (! PresetEntry::updateStructure (reread));
    FUZZ_CHECK (fuzzsetup::fileTextOf (reread) == saved);
    return 0;
}
