#pragma once

#include "firmware/FirmwareUpdaterUtility.h"

// Driver of the ESP32 programmer, which flashes the device's ESP32 processor
// over its USB serial port from an ESP32 firmware archive.
class Esp32UpdaterUtility : public FirmwareUpdaterUtility
{
public:
    Esp32UpdaterUtility();

    // The programmer build for an operating-system text: "Mac OSX 12." and
    // "Mac OSX 11." have their own, "Linux" the Linux build, anything else
    // the macOS 10.12 build.
    static juce::String archivePathFor (const juce::String& operatingSystemText);

    // Runs the programmer with the firmware path, then the port (left out
    // when empty).
    bool performUpdate (const juce::String& serialPortName, const juce::File& firmwareFile,
                        juce::Thread* thread) override;

    juce::StringArray getAllowedExtensions() const override { return { ".zip" }; }

protected:
    int utilityKind() const override;
};
