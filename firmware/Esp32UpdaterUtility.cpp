#include "firmware/Esp32UpdaterUtility.h"

#include "firmware/FlashingToolHost.h"

Esp32UpdaterUtility::Esp32UpdaterUtility()
{
    name = "ESP32";
    executableRelativePath = "quorvent_esp32_programmer/quorvent_esp32_programmer";
    setArchivePath (archivePathFor (juce::SystemStats::getOperatingSystemName()));
}

juce::String Esp32UpdaterUtility::archivePathFor (const juce::String& operatingSystemText)
{
    if (operatingSystemText.contains ("Mac OSX 12."))
        return FlashingToolArchives::esp32Mac12;
    if (operatingSystemText.contains ("Mac OSX 11."))
        return FlashingToolArchives::esp32Mac11;
    if (operatingSystemText.startsWith ("Linux"))
        return FlashingToolArchives::esp32Linux;
    return FlashingToolArchives::esp32Mac1012;
}

bool Esp32UpdaterUtility::performUpdate (const juce::String& serialPortName, const juce::File& firmwareFile,
                                         juce::Thread* thread)
{
    return runFlashingCommand ({ firmwareFile.getFullPathName(), serialPortName }, firmwareFile, thread);
}

int Esp32UpdaterUtility::utilityKind() const
{
    return FlashingToolHost::esp32Programmer;
}
