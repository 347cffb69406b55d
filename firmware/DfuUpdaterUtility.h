#pragma once

#include "firmware/FirmwareUpdaterUtility.h"

// Driver of dfu-util, which flashes the device's main processor while the
// device waits in firmware-update (DFU) mode.
class DfuUpdaterUtility : public FirmwareUpdaterUtility
{
public:
    DfuUpdaterUtility();
    ~DfuUpdaterUtility() override;

    // Runs the tool with "-l" and answers whether a device in firmware-update
    // mode is listed with both its internal-flash and option-byte settings.
    // Problems go to onError. The argument has no effect.
    bool findDevice (bool);

    // From the last listing: "vendor:product" as the tool prints it, and the
    // alternate settings of the internal flash and the option bytes (-1: none).
    juce::String deviceId;
    int internalFlashAlt = -1;
    int optionBytesAlt = -1;

    // Listing devices is harmless to interrupt: a listing that hangs (a USB
    // device that never answers) is stopped after this long.
    int deviceListingTimeoutMs = 10000;

    // Working folder of a flashing run; deleted with the driver.
    juce::File firmwareFolder;

private:
    void examineListingLine (const juce::String& line);
};
