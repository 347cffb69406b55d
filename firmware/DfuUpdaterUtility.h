#pragma once

#include "firmware/DfuListingCache.h"
#include "firmware/FirmwareUpdaterUtility.h"
#include "firmware/IntelHexReader.h"

#include <functional>

// Driver of dfu-util, which flashes the device's main processor while the
// device waits in firmware-update (DFU) mode.
class DfuUpdaterUtility : public FirmwareUpdaterUtility
{
public:
    // "MIVU" at the end of the first 64 KiB of flash marks an image built for
    // this device: the bytes 4D 49 56 55, read as a little-endian word.
    static constexpr juce::uint32 firmwareImageMarker = 0x5556494D;
    static constexpr juce::uint32 firmwareImageMarkerAddress = 0x0800FFF0;
    static constexpr juce::uint32 mainFlashAddress = 0x8000000;

    DfuUpdaterUtility();
    ~DfuUpdaterUtility() override;

    // Runs the tool with "-l" and answers whether a device in firmware-update
    // mode is listed with both its internal-flash and option-byte settings.
    // Problems go to onError. The argument has no effect. With a listing
    // cache, a listing that found nothing is taken again while its inputs
    // stand unchanged (DfuListingCache), and the tool is not started.
    bool findDevice (bool);

    // Set by a caller that asks again and again (the engine's firmware-mode
    // check); none: every call runs the tool.
    DfuListingCache* listingCache = nullptr;

    // Flashes one HEX image: checks it whole, writes its segment files into
    // the driver's own working folder, finds the device, reads its option
    // bytes, then downloads every segment, the main flash segment last with
    // the leave flag. The option bytes are read but never written back: no
    // safe value for them is known. The serial port name is not used.
    bool performUpdate (const juce::String& serialPortName, const juce::File& firmwareFile,
                        juce::Thread* thread) override;

    juce::StringArray getAllowedExtensions() const override { return { ".hex" }; }
    bool isDfuRequired() const override { return true; }

    // Writes one "0x<start>.bin" file per segment into the folder; false at
    // the first that cannot be written (its path goes to onError). The start
    // addresses written are appended to the list.
    bool writeSegments (const juce::File& folder, const IntelHexReader& reader, juce::Array<juce::uint32>& addresses);
    // Reads the option bytes into optionBytes through "option_bytes.bin".
    bool readOptionBytes();
    // Downloads one segment file to its address; the leave flag ends the
    // device's firmware-update mode afterwards. Tool lines go to the progress
    // function, if set.
    int sendFileToDevice (juce::uint32 address, const juce::File& segmentFile, bool leave,
                          const std::function<void (const juce::String&)>& progress);

    // The text that replaces a tool progress line ("Download [===] 42%"),
    // or an empty text for any other line.
    static juce::String progressText (const juce::String& line, juce::uint32 segmentAddress);

    // From the last listing: "vendor:product" as the tool prints it, and the
    // alternate settings of the internal flash and the option bytes (-1: none).
    juce::String deviceId;
    int internalFlashAlt = -1;
    int optionBytesAlt = -1;

    juce::uint32 optionBytesLength = 44;
    juce::uint32 optionBytesAddress = 0x1FFF0000;
    juce::uint32 currentSegmentAddress = 0;
    bool optionBytesRead = false;
    juce::MemoryBlock optionBytes;

    // Listing devices is harmless to interrupt: a listing that hangs (a USB
    // device that never answers) is stopped after this long.
    int deviceListingTimeoutMs = 10000;

    // The working folder of a flashing run: a private temporary folder of
    // this driver, made at the first run and deleted with the driver.
    juce::File firmwareFolder;

protected:
    int utilityKind() const override;

private:
    void examineListingLine (const juce::String& line);
    bool prepareWorkingFolder();
    static juce::String hexAddress (juce::uint32 address);
};
