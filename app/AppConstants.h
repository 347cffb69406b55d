#pragma once

#include <juce_core/juce_core.h>

// The application's fixed names. The data folder, the settings file and the
// log header are built from them, so they are part of where files live.
namespace AppConstants
{
    inline const juce::String CompanyName { "Quorvent" };
    inline const juce::String ApplicationName { "Mivu" };
    inline const juce::String ApplicationVersion { "0.15.36" };
    inline const juce::String PropertiesFileExtension { ".properties" };
    inline const juce::String MivuId { "MivuApp" };
    inline const juce::String PresetsFolderName { "Presets" };
    inline const juce::String SongsFolderName { "Songs" };
}
