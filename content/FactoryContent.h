#pragma once

#include <juce_core/juce_core.h>

// The factory presets and songs, embedded as one ZIP archive and written
// into the application data folder at every start ("Presets/<mode>/...",
// "Songs/..."), so a removed or damaged factory file comes back.
//
// A manifest in the data folder remembers the SHA-256 of every file as it
// was extracted. A file that still has those bytes is the factory's own and
// takes a newer version in place. One the user has changed (its bytes differ
// from the manifest's, or the manifest does not know it) is first moved
// aside within its folder, to the next free "<name> (N)<extension>", so the
// edit lives on as an entry of its own; a file that already holds the
// shipped content is not written again.
class FactoryContent
{
public:
    // The embedded archive's file name.
    static constexpr const char* archiveName = "mivu1_content_2221a27.zip";

    // In the data folder: one line per extracted file, its SHA-256 in
    // lower-case hexadecimal, two blanks and its path below the data folder.
    static constexpr const char* manifestName = "FactoryContent.manifest";

    // Extracts the archive's entries in archive order, skipping
    // "__MACOSX/..." and "....DS_Store", and stops at the first that fails.
    // An archive without entries fails with "Content bundle is invalid".
    // The manifest is written afterwards, also after a failure, for the
    // entries handled until then.
    static juce::Result extract (const void* data, size_t size, const juce::File& appDirectory);

private:
    FactoryContent() = delete;
};
