#pragma once

#include <juce_core/juce_core.h>

// A fresh folder under the system's temporary folder, deleted with its
// contents when the object goes.
struct TempFolder
{
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("mivu-app-test", {}, false))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};
