#pragma once

#include <juce_core/juce_core.h>

// The factory presets and songs, embedded as one ZIP archive and written
// into the application data folder at every start ("Presets/<mode>/...",
// "Songs/..."), so a removed or damaged factory file comes back. A factory
// file the user has changed is first moved aside within its folder, to the
// next free "<name> (N)<extension>", so the edit lives on as an entry of
// its own; an unchanged file is not written again.
class FactoryContent
{
public:
    // The embedded archive's file name.
    static constexpr const char* archiveName = "mivu1_content_2221a27.zip";

    // Extracts the archive's entries in archive order, skipping
    // "__MACOSX/..." and "....DS_Store", and stops at the first that fails.
    // An archive without entries fails with "Content bundle is invalid".
    static juce::Result extract (const void* data, size_t size, const juce::File& appDirectory);

private:
    FactoryContent() = delete;
};
