#include "gui/firmware/FirmwareVersionText.h"

#include "firmware/FirmwareUpdaterService.h"

namespace FirmwareVersionText
{
    juce::String latestVersion()
    {
        return FirmwareUpdaterService::getInstance().getLatestVersion();
    }

    juce::String versionLine (const MivuProperties& device)
    {
        const auto current = ValueTreeWrapper::readValue<juce::String> (device.getValueTree(), MivuProperties::FirmwareVersionId);
        return "Current Firmware Version: " + current + juce::String::repeatedString (" ", 17)
               + "Latest Available Firmware Version: " + latestVersion();
    }

    void repaintOnFeedArrival (MivuRuntimeProperties& runtime, juce::Component& component)
    {
        runtime.onFirmwareUpdateInfoDownloadedChange = [target = juce::Component::SafePointer<juce::Component> (&component)] (bool)
        {
            juce::MessageManager::callAsync ([target]
            {
                if (target != nullptr)
                    target->repaint();
            });
        };
    }
}
