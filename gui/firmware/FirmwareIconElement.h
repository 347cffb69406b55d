#pragma once

#include "device/MivuRuntimeProperties.h"
#include "gui/firmware/FirmwareDragHandler.h"
#include "gui/firmware/IconElement.h"

// The download icon of the "Firmware Update" row. Firmware files dropped on
// it open a "Firmware Upload" window, centred on the icon, which flashes
// them and follows the flashing.
class FirmwareIconElement : public IconElement,
                            public juce::FileDragAndDropTarget
{
public:
    explicit FirmwareIconElement (IconType type = download);
    ~FirmwareIconElement() override;

    void setRuntimeProperties (juce::ValueTree runtimeRoot) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    MivuRuntimeProperties mivuRuntimeProperties;
    FirmwareDragHandler<FirmwareIconElement> dragHandler;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareIconElement)
};
