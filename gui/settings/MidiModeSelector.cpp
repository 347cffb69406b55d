#include "gui/settings/MidiModeSelector.h"

MidiModeSelector::MidiModeSelector() : ModeSelectorBase ("MidiModeButton", modeTexts()) {}

const juce::StringArray& MidiModeSelector::modeTexts()
{
    static const juce::StringArray texts { "MPE", "Single channel", "Channel-per-part" };
    return texts;
}

MivuProperties::MidiMode MidiModeSelector::modeOfButton (int index)
{
    static constexpr MivuProperties::MidiMode modes[] = { MivuProperties::mpe, MivuProperties::singleChannel,
                                                          MivuProperties::channelPerPart };
    return modes[juce::jlimit (0, 2, index)];
}

void MidiModeSelector::selected (int index)
{
    if (onModeChanged)
        onModeChanged (modeOfButton (index));
}
