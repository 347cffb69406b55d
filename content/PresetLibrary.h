#pragma once

#include "content/ChildListWrapper.h"
#include "device/MivuMode.h"

// Every preset the application knows, one "PresetList" per mode of the mode
// table. The tree hangs under the run-time root and is never saved itself;
// the preset folder manager fills the lists from the preset files.
class PresetLibrary : public ChildListWrapper
{
public:
    inline static const juce::Identifier PresetLibraryId { "PresetLibrary" };
    inline static const juce::Identifier LocationPropertyId { "location" };

    PresetLibrary();
    ~PresetLibrary() override;

    // Writes the preset into the device tree under `runtimeRoot`, in the
    // order the engine sends it: lock, patch, name, modifiers, seekers,
    // tuning, curves, volume, update command, unlock, completion marker.
    // Unchanged values are announced again, so the same preset loads twice.
    static void loadPreset (MivuMode::ModeId mode, juce::ValueTree preset, juce::ValueTree runtimeRoot);

    std::function<void (juce::String)> onLocationChange;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};
