#include "firmware/DfuUpdaterUtility.h"

namespace
{
    int altSettingOf (const juce::String& line)
    {
        return line.fromFirstOccurrenceOf ("alt=", false, false).getIntValue();
    }
}

DfuUpdaterUtility::DfuUpdaterUtility()
{
    name = "DFU";
    executableRelativePath = "dfu-util/dfu-util";
}

DfuUpdaterUtility::~DfuUpdaterUtility()
{
    if (firmwareFolder != juce::File() && firmwareFolder.isDirectory())
        firmwareFolder.deleteRecursively();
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

    juce::String lastLine;
    juce::StringArray arguments { "-l" };
    const int exitCode = executeCommand (arguments, [&] (const juce::String& line)
    {
        // A device that is present but cannot be opened (usually missing USB
        // permissions) is never listed as found; say why.
        if (line.contains ("Cannot open DFU device"))
            reportError (line);

        if (line.isNotEmpty())
            lastLine = line;

        examineListingLine (line);
    }, deviceListingTimeoutMs);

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
