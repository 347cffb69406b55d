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
}
