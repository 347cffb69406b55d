#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the firmware screens show of the device's version and the feed's.
namespace FirmwareVersionText
{
    // The feed's newest version, empty while the feed is unread or empty.
    juce::String latestVersion();

    // "Current Firmware Version: <device>" and, 17 spaces on, the feed's newest.
    juce::String versionLine (const MivuProperties& device);

    // Text white: the colour of the firmware prompts' texts.
    inline const juce::Colour textWhite = juce::Colours::white.withAlpha ((juce::uint8) 0xe6);

    // Repaints the component from a posted call whenever the feed's
    // "downloaded" flag changes (the service writes it from its thread); a
    // call that arrives after the component has gone does nothing.
    void repaintOnFeedArrival (MivuRuntimeProperties& runtime, juce::Component& component);
}
