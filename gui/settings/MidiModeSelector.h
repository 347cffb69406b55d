#pragma once

#include "device/MivuProperties.h"
#include "gui/settings/ModeSelectorBase.h"

#include <functional>

// The "MIDI Mode" selector: "MPE", "Single channel", "Channel-per-part".
class MidiModeSelector : public ModeSelectorBase
{
public:
    using ModeButton = SelectorModeButton;

    MidiModeSelector();

    std::function<void (MivuProperties::MidiMode)> onModeChanged;

    static const juce::StringArray& modeTexts();

    // The mode each button stands for, by button index.
    static MivuProperties::MidiMode modeOfButton (int index);

protected:
    void selected (int index) override;
};
