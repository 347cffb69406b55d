#include "firmware/CapsenseUpdaterUtility.h"

#include "firmware/FlashingToolHost.h"

CapsenseUpdaterUtility::CapsenseUpdaterUtility()
{
    name = "Capsense Bootloader";
    executableRelativePath = "capsense/mivu_capsense_bootloader";
    setArchivePath (FlashingToolArchives::capsense);
}

bool CapsenseUpdaterUtility::performUpdate (const juce::String& serialPortName, const juce::File& firmwareFile,
                                            juce::Thread* thread)
{
    return runFlashingCommand ({ serialPortName, firmwareFile.getFullPathName() }, firmwareFile, thread);
}

int CapsenseUpdaterUtility::utilityKind() const
{
    return FlashingToolHost::capsense;
}
