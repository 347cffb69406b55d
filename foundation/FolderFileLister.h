#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Lists the names of the files directly inside a folder (hidden ones too,
// sub-folders left out, links followed), in the order the system keeps them.
// Reads the folder's entries only, without asking the disk about each file
// the way a full directory iterator does, so walking a large folder every
// second stays cheap.
class FolderFileLister
{
public:
    // An empty list for a folder that is missing or unreadable. A name that
    // is not well-formed UTF-8 is left out (no text of ours can hold it);
    // `notUtf8`, when given, gets such names as they are, byte for byte.
    static juce::StringArray listFileNames (const juce::File& folder, std::vector<std::string>* notUtf8 = nullptr);

    // A name left out for its bytes, readable in a log line: the bytes that
    // are not UTF-8 written as \xNN.
    static juce::String printableName (const std::string& bytes);

private:
    FolderFileLister() = delete;
};
