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
    // Spelled out: a copy of a juce::Colours constant taken during static
    // initialisation may run before that constant is built.
    inline const juce::Colour textWhite { 0xe6ffffff };

    // Repaints the component from a posted call whenever the feed's
    // "downloaded" flag changes (the service writes it from its thread); a
    // call that arrives after the component has gone does nothing.
    void repaintOnFeedArrival (MivuRuntimeProperties& runtime, juce::Component& component);
}
