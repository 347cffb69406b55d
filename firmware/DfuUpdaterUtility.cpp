#include "firmware/DfuUpdaterUtility.h"

#include "firmware/FlashingToolHost.h"

#include <cstdlib>

namespace
{
    int altSettingOf (const juce::String& line)
    {
        return line.fromFirstOccurrenceOf ("alt=", false, false).getIntValue();
    }

    bool askedToExit (juce::Thread* thread)
    {
        return thread != nullptr && thread->threadShouldExit();
    }
}

DfuUpdaterUtility::DfuUpdaterUtility()
{
    name = "DFU";
    executableRelativePath = "dfu-util/dfu-util";
    setArchivePath (FlashingToolArchives::dfuUtil);
}

DfuUpdaterUtility::~DfuUpdaterUtility()
{
    // Only the folder this driver made for itself.
    if (firmwareFolder != juce::File() && firmwareFolder.isDirectory())
        firmwareFolder.deleteRecursively();
}

int DfuUpdaterUtility::utilityKind() const
{
    return FlashingToolHost::dfuUtil;
}

juce::String DfuUpdaterUtility::hexAddress (juce::uint32 address)
{
    return "0x" + juce::String::toHexString ((juce::int64) address);
}

void DfuUpdaterUtility::examineListingLine (const juce::String& line)
{
    if (! line.startsWith ("Found DFU"))
        return;

    if (internalFlashAlt == -1 && line.contains ("serial=\"STM32FxSTM32"))
        deviceId = line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);

    if (optionBytesAlt == -1 && line.contains ("name=\"@Option Bytes"))
        optionBytesAlt = altSettingOf (line);

    if (internalFlashAlt == -1 && line.contains ("name=\"@Internal Flash"))
        internalFlashAlt = altSettingOf (line);
}

bool DfuUpdaterUtility::findDevice (bool)
{
    internalFlashAlt = -1;
    optionBytesAlt = -1;

    if (! updaterExecutable.existsAsFile())
    {
        reportError ("Unable to find utility - " + name + " (" + updaterExecutable.getFullPathName() + ")");
        return false;
    }

    std::string inputs;
    if (listingCache != nullptr)
    {
        inputs = listingCache->inputsFor (updaterExecutable);
        if (listingCache->foundNothingWith (inputs))
            return false;
    }

    juce::String lastLine;
    bool mentionsADevice = false;
    juce::StringArray arguments { "-l" };
    const int exitCode = executeCommand (arguments, [&] (const juce::String& line)
    {
        // A device that is present but cannot be opened (usually missing USB
        // permissions) is never listed as found; say why.
        if (line.contains ("Cannot open DFU device"))
            reportError (line);

        if (line.isNotEmpty())
            lastLine = line;

        mentionsADevice = mentionsADevice || line.contains ("DFU");
        examineListingLine (line);
    }, deviceListingTimeoutMs);

    // Only a listing that ran to its end and said nothing about any device
    // in firmware-update mode (found, or found and not opened) may answer
    // the next checks.
    if (listingCache != nullptr)
        listingCache->listingEnded (inputs, exitCode == 0 && ! mentionsADevice);

    if (exitCode == noExitStatus)
        return false;

    if (exitCode != 0)
    {
        reportError ("Utility " + name + " failed listing devices (exit code " + juce::String (exitCode)
                     + "): " + lastLine);
        return false;
    }

    return deviceId.isNotEmpty() && internalFlashAlt != -1 && optionBytesAlt != -1;
}

juce::String DfuUpdaterUtility::progressText (const juce::String& line, juce::uint32 segmentAddress)
{
    const bool erasing = line.startsWith ("Erase");
    if (! (erasing || line.startsWith ("Download")) || ! line.containsChar ('[') || ! line.containsChar (']')
        || ! line.containsChar ('%'))
        return {};

    const auto beforePercent = line.upToFirstOccurrenceOf ("%", false, false).trimEnd();
    int start = beforePercent.length();
    while (start > 0 && juce::CharacterFunctions::isDigit (beforePercent[start - 1]))
        --start;

    return "Updating firmware (Segment: " + hexAddress (segmentAddress) + ") - "
           + (erasing ? "Erasing" : "Downloading") + ": " + beforePercent.substring (start) + "%";
}

bool DfuUpdaterUtility::prepareWorkingFolder()
{
    if (firmwareFolder == juce::File() || ! firmwareFolder.isDirectory())
    {
        firmwareFolder = makePrivateTemporaryFolder ("mivu-dfu");
        return firmwareFolder != juce::File();
    }

    for (const auto& entry : juce::RangedDirectoryIterator (firmwareFolder, false, "*", juce::File::findFilesAndDirectories))
        if (! entry.getFile().deleteRecursively())
            return false;
    return true;
}

bool DfuUpdaterUtility::writeSegments (const juce::File& folder, const IntelHexReader& reader,
                                       juce::Array<juce::uint32>& addresses)
{
    for (const auto& [start, bytes] : reader.segments)
    {
        const auto file = folder.getChildFile (hexAddress (start) + ".bin");
        if (! file.replaceWithData (bytes.data(), bytes.size()))
        {
            reportError ("Unable to write DFU Firmware segment file - " + file.getFullPathName());
            return false;
        }
        addresses.add (start);
    }
    return true;
}

bool DfuUpdaterUtility::readOptionBytes()
{
    const auto file = firmwareFolder.getChildFile ("option_bytes.bin");
    juce::StringArray arguments { "-d", deviceId, "-a", juce::String (optionBytesAlt), "-s",
                                  hexAddress (optionBytesAddress) + ":" + juce::String (optionBytesLength) + ":force",
                                  "-U", file.getFullPathName() };

    optionBytes.reset();
    optionBytesRead = executeCommand (arguments, {}, commandTimeoutMs) == 0 && file.loadFileAsData (optionBytes);
    if (! optionBytesRead)
    {
        reportError ("Options bytes not read - " + file.getFullPathName());
        reportError ("Unable to read option bytes from device");
    }
    return optionBytesRead;
}

int DfuUpdaterUtility::sendFileToDevice (juce::uint32 address, const juce::File& segmentFile, bool leave,
                                         const std::function<void (const juce::String&)>& progress)
{
    juce::StringArray arguments { "-d", deviceId, "-a", juce::String (internalFlashAlt), "-s",
                                  hexAddress (address) + ":force" + (leave ? ":leave" : ""),
                                  "-D", segmentFile.getFullPathName() };
    return executeCommand (arguments, progress, commandTimeoutMs);
}

bool DfuUpdaterUtility::performUpdate (const juce::String&, const juce::File& firmwareFile, juce::Thread* thread)
{
    if (firmwareFile == juce::File() || ! firmwareFile.existsAsFile() || updaterExecutable == juce::File()
        || ! updaterExecutable.existsAsFile() || askedToExit (thread))
        return false;

    // The whole image is checked before the first device command, so a
    // device is never left with part of a broken one.
    IntelHexReader reader;
    juce::MemoryBlock image;
    if (! firmwareFile.loadFileAsData (image) || ! reader.read (image))
    {
        reportError ("Invalid Firmware file found. Bad file format - " + name);
        log (reader.getError());
        return false;
    }

    if (! reader.containsWordAt (firmwareImageMarkerAddress, firmwareImageMarker))
    {
        reportError ("Invalid Firmware file found. Signature not found - " + name);
        return false;
    }

    if (reader.segments.count (mainFlashAddress) == 0)
    {
        reportError ("Invalid Firmware file found. No segment at " + hexAddress (mainFlashAddress) + " - " + name);
        return false;
    }

    if (! prepareWorkingFolder())
    {
        reportError ("Unable to write DFU Firmware segment file - " + firmwareFolder.getFullPathName());
        return false;
    }

    juce::Array<juce::uint32> addresses;
    if (! writeSegments (firmwareFolder, reader, addresses))
        return false;
    reader.segments.clear();

    if (askedToExit (thread))
        return false;

    if (! findDevice (false))
    {
        reportError ("Unable to find device in DFU mode");
        return false;
    }

    if (! readOptionBytes())
        return false;

    sleep (2000);
    minCommandInterval = 2000;

    auto progress = [this] (const juce::String& line)
    {
        const auto text = progressText (line, currentSegmentAddress);
        log (text.isNotEmpty() ? text : line);
    };

    auto send = [&] (juce::uint32 address, bool leave)
    {
        currentSegmentAddress = address;
        if (sendFileToDevice (address, firmwareFolder.getChildFile (hexAddress (address) + ".bin"), leave, progress) == 0)
            return true;
        reportError ("Unable to send memory segment to device '" + hexAddress (address) + "'");
        return false;
    };

    for (auto address : addresses)
        if (address != mainFlashAddress && ! send (address, false))
            return false;

    return send (mainFlashAddress, true);
}
