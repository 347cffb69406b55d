#pragma once

#include <juce_core/juce_core.h>

// First base of the engine object: the name of the device it talks to.
class DeviceBase
{
public:
    virtual ~DeviceBase() = default;

    juce::String deviceName;
};
