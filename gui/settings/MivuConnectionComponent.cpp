#include "gui/settings/MivuConnectionComponent.h"

MivuConnectionComponent::MivuConnectionComponent() : ModeSelectorBase ("MivuConnectionButton", modeTexts()) {}

const juce::StringArray& MivuConnectionComponent::modeTexts()
{
    static const juce::StringArray texts { "USB", "Bluetooth LE MIDI" };
    return texts;
}

void MivuConnectionComponent::selected (int index)
{
    if (onCommTypeChanged)
        onCommTypeChanged (index == 0 ? serialCommType : midiCommType);
}
