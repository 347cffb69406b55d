#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The device's four parts plus the mix, tied to the names under which trees,
// folders and files store them and to their display colours.
class MivuMode
{
public:
    enum ModeId : int
    {
        noMode = -1,
        drums = 0,
        bass = 1,
        chords = 2,
        lead = 3,
        mixer = 4
    };

    struct ModeEntry
    {
        ModeId id;
        juce::String name;
        juce::Colour colour;
    };

    // Inline so every translation unit that includes this header sees the
    // table built before its own statics run.
    inline static const std::vector<ModeEntry> modeData {
        { drums,  "Drums",  juce::Colour (0xFF17D182) },
        { bass,   "Bass",   juce::Colour (0xFF1DAFE7) },
        { chords, "Chords", juce::Colour (0xFFFC832C) },
        { lead,   "Lead",   juce::Colour (0xFFCE48D7) },
        { mixer,  "Mixer",  juce::Colour (0xFFCE48D7) },
    };

    // Exact, case-sensitive match; -1 when no row carries the name.
    static ModeId getModeId (const juce::String& name);

    // Empty text when no row carries the id.
    static juce::String getModeName (ModeId id);

    // Transparent black when no row carries the id.
    static juce::Colour getModeColour (int id);

    MivuMode() = delete;
};
