#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace mivutest
{
    // Creates a new folder in the system's temporary folder, its name the
    // prefix and six random characters, atomically: test processes running
    // side by side never share one. An empty file when it cannot be made.
    inline juce::File makeUniqueTempFolder (const juce::String& prefix)
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            return {};
        return juce::File (juce::String (pattern));
    }

    // A unique temp folder deleted with its owner. Declared before the
    // members that write into it, it goes after they have finished.
    struct ScopedTempFolder
    {
        explicit ScopedTempFolder (const juce::String& prefix) : folder (makeUniqueTempFolder (prefix)) {}
        ~ScopedTempFolder() { folder.deleteRecursively(); }

        const juce::File folder;
    };
}
