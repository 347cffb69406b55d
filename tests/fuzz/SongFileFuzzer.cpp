// Reads arbitrary bytes as a song file the way the song folder's monitor
// does: the file's "SongEntry" tree, brought up to the current shape through
// the manager's own hook, then compared with a new song and with itself as
// the edit buffer compares the device's song with the library's.
//
// Properties:
// - a repaired song needs no second repair;
// - a repaired song saved and read again is the same file text;
// - the comparison gives one answer for the same two songs: its repairs on
//   the way change nothing it compares.

#include "songs/SongEntry.h"
#include "songs/SongManager.h"

#include "tests/fuzz/FuzzSetup.h"

namespace
{
    // The manager's load hooks, called on this thread; its folder thread is
    // never started.
    struct SongLoader : SongManager
    {
        using DirectoryContentMonitor::doQueuedFileOperations;
        using DirectoryContentMonitor::loadEntryOfType;

        void upgrade (juce::ValueTree song) { updateEntryStructure (folderId, song); }
    };

    SongLoader* loader = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce ([] { delete loader; loader = nullptr; });
    loader = new SongLoader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzzsetup::writeScratchFile ("Fuzzed.song", data, size);
    auto song = loader->loadEntryOfType (file, SongEntry::SongId);

    if (! song.isValid())
        return 0;

    // As a scan does: the entry carries its in-memory uuid, so the repair's
    // save is queued (and dropped, there being no folder).
    song.setProperty (DirectoryContentMonitor::CacheUuidPropertyId, "fuzzed", nullptr);
    loader->upgrade (song);
    loader->doQueuedFileOperations();
    song.removeProperty (DirectoryContentMonitor::CacheUuidPropertyId, nullptr);

    FUZZ_CHECK (! SongEntry::updateStructure (song));

    const auto saved = fuzzsetup::fileTextOf (song);
    auto reread = fuzzsetup::treeOfText (saved);
    FUZZ_CHECK (reread.isValid());
    FUZZ_CHECK (fuzzsetup::fileTextOf (reread) == saved);

    SongEntry loaded, fresh, again;
    loaded.wrap (song);
    fresh.init (juce::ValueTree ("Parent"), true);
    again.wrap (reread);

    SongEntry::compareSongModeData (loaded, fresh, {}, {});
    SongEntry::compareSongModeData (fresh, loaded, {}, {});
    // A record missing on either side counts as a difference, so a song is
    // not always equal to itself; but asking twice gives the same answer.
    for (const int rule : { 0, 1 })
    {
        const bool first = SongEntry::compareSongModeData (loaded, again, {}, rule);
        FUZZ_CHECK (SongEntry::compareSongModeData (loaded, again, {}, rule) == first);
    }
    return 0;
}
