#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// What a flashing-tool driver needs of the service that runs it: which tools
// are installed on this machine, and linking one into a utilities folder.
// Errors and log lines reach the service through the driver's onError and
// onLog, which the service sets.
class FlashingToolHost
{
public:
    enum FwUtility : int
    {
        esp32Programmer = 0,
        dfuUtil = 1,
        capsense = 2,
        firmwareBundle = 3
    };

    virtual ~FlashingToolHost() = default;

    // True when the tool is installed on this machine (a configured path, or
    // a default found on PATH); such a tool is linked in, never downloaded.
    virtual bool hasLocalUtility (FwUtility which) = 0;
    // Links the local tool into the utilities folder; what went wrong, or an
    // empty text.
    virtual juce::String installLocalUtility (FwUtility which, const juce::File& utilitiesFolder) = 0;

    // The host of a driver that was handed none: the process's update
    // service, which names itself here; null while none is linked in.
    static FlashingToolHost* processHost();
    static void setProcessHost (std::function<FlashingToolHost&()> provider);
};
