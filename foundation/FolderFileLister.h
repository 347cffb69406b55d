#pragma once

#include <juce_core/juce_core.h>

// Lists the names of the files directly inside a folder (hidden ones too,
// sub-folders left out, links followed), in the order the system keeps them.
// Reads the folder's entries only, without asking the disk about each file
// the way a full directory iterator does, so walking a large folder every
// second stays cheap.
class FolderFileLister
{
public:
    // An empty list for a folder that is missing or unreadable.
    static juce::StringArray listFileNames (const juce::File& folder);

private:
    FolderFileLister() = delete;
};
