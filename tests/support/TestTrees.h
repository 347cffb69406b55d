#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace mivutest
{
    // The two root trees as the application builds them, each child made by
    // its own wrapper with that wrapper's defaults, so a screen under test
    // finds what it would find in the running application:
    //   "Runtime" with "UI", "Mivu", "MivuRuntime" and "SongEditBufferInterface";
    //   "MivuApp" with "MivuAppProperties".
    struct TestTrees
    {
        TestTrees();

        juce::ValueTree runtimeRoot;
        juce::ValueTree persistentRoot;

        juce::ValueTree ui() const;
        juce::ValueTree device() const;
        juce::ValueTree deviceRuntime() const;
        juce::ValueTree songEditBufferInterface() const;
        juce::ValueTree appProperties() const;

        // The "ModeSettings" child of the device tree for a mode name.
        juce::ValueTree modeSettings (const juce::String& modeName) const;
    };

    // The "name" of every child, in child order (songs, presets, entries).
    juce::StringArray childNames (const juce::ValueTree& tree);
}
