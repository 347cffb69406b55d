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

    // The names of the folder's files that match the wildcard, sorted.
    inline juce::StringArray fileNamesIn (const juce::File& folder, const juce::String& wildcard)
    {
        juce::StringArray names;
        for (const auto& found : juce::RangedDirectoryIterator (folder, false, wildcard, juce::File::findFiles))
            names.add (found.getFile().getFileName());
        names.sort (false);
        return names;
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
