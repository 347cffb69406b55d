#include "device/MivuMode.h"

MivuMode::ModeId MivuMode::getModeId (const juce::String& name)
{
    for (const auto& entry : modeData)
        if (entry.name == name)
            return entry.id;

    return noMode;
}

juce::String MivuMode::getModeName (ModeId id)
{
    for (const auto& entry : modeData)
        if (entry.id == id)
            return entry.name;

    return {};
}

juce::Colour MivuMode::getModeColour (int id)
{
    for (const auto& entry : modeData)
        if ((int) entry.id == id)
            return entry.colour;

    return juce::Colours::transparentBlack;
}
