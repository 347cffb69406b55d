#pragma once

#include "firmware/FirmwareUpdaterUtility.h"

// Driver of the touch controller's bootloader host, which flashes a ".cyacd"
// image over the device's USB serial port.
class CapsenseUpdaterUtility : public FirmwareUpdaterUtility
{
public:
    CapsenseUpdaterUtility();

    // Runs the bootloader host with the port (left out when empty), then the
    // firmware path.
    bool performUpdate (const juce::String& serialPortName, const juce::File& firmwareFile,
                        juce::Thread* thread) override;

    juce::StringArray getAllowedExtensions() const override { return { ".cyacd" }; }

protected:
    int utilityKind() const override;
};
