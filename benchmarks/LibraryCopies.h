#pragma once

#include "BinaryData.h"
#include "content/FactoryContent.h"
#include "content/PresetManager.h"
#include "songs/SongManager.h"

#include <juce_core/juce_core.h>

#include <functional>

// A data folder for the start-up benchmarks: the factory content, `songs`
// copies of a factory song and `presets` copies of a factory preset (spread
// over the four modes) under other names, each named inside as its file is,
// all written long ago so the folder passes read them at once. False when
// the factory content cannot be extracted.
inline bool fillLibraryWithCopies (const juce::File& data, int songs, int presets,
                                   const std::function<juce::String (const juce::String& prefix, int i, int n)>& nameOf)
{
    if (FactoryContent::extract (BinaryData::mivu1_content_2221a27_zip, (size_t) BinaryData::mivu1_content_2221a27_zipSize, data).failed())
        return false;

    const auto songsFolder = data.getChildFile (SongManager::SongsFolderName);
    const auto songText = songsFolder.getChildFile ("Mivu Demo.song").loadFileAsString();
    for (int i = 0; i < songs; ++i)
    {
        const auto name = nameOf ("Song", i, songs);
        songsFolder.getChildFile (name + SongManager::songFileExtension)
            .replaceWithText (songText.replace ("name=\"Mivu Demo\"", "name=\"" + name + "\"").replace ("readOnly=\"1\"", "readOnly=\"0\""));
    }

    const auto presetsFolder = data.getChildFile (PresetManager::PresetsFolderName);
    const juce::StringArray modes { "Drums", "Bass", "Chords", "Lead" };
    for (int i = 0; i < presets; ++i)
    {
        const auto folder = presetsFolder.getChildFile (modes[i % 4]);
        const auto source = folder.getChildFile ("Mivu.mivupreset").loadFileAsString();
        const auto name = nameOf ("Preset", i, presets);
        folder.getChildFile (name + PresetManager::presetFileExtension)
            .replaceWithText (source.replace ("name=\"Mivu\"", "name=\"" + name + "\""));
    }

    // A library of files written long ago: settled, so read at once.
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    for (const auto& file : data.findChildFiles (juce::File::findFiles, true))
        file.setLastModificationTime (longAgo);
    return true;
}
