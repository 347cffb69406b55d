#pragma once

#include <juce_core/juce_core.h>

// The length rule of a library entry's name, the same wherever the name is
// typed, kept, written as a file name or sent to the device: at most
// maxCharacters characters and fewer than 64 UTF-8 bytes (the device's name
// field holds 63). A name that arrives longer is cut once, here.
class EntryName
{
public:
    static constexpr int maxCharacters = 62;
    static constexpr int maxBytes = 63;

    static bool fits (const juce::String& name, int characters = maxCharacters, int bytes = maxBytes);

    // The name itself when it fits. Otherwise its longest beginning that
    // does, cut between characters, with no blank left at either end.
    static juce::String cut (const juce::String& name, int characters = maxCharacters, int bytes = maxBytes);
};
