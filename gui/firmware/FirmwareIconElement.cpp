#include "gui/firmware/FirmwareIconElement.h"

#include "gui/firmware/FirmwareUploadStatusLog.h"

FirmwareIconElement::FirmwareIconElement (IconType type) : IconElement (type)
{
    dragHandler.owner = this;
    dragHandler.onDrop = [this] (const juce::Array<juce::File>& files)
    {
        auto* window = FirmwareUploadStatusLog::openWindow (mivuRuntimeProperties.getValueTree(), this);
        window->flashFiles (files);
    };
}

FirmwareIconElement::~FirmwareIconElement()
{
    dragHandler.onDrop = nullptr;
}

void FirmwareIconElement::setRuntimeProperties (juce::ValueTree runtimeRoot)
{
    mivuRuntimeProperties.wrap (runtimeRoot);
}

bool FirmwareIconElement::isInterestedInFileDrag (const juce::StringArray& files)
{
    return dragHandler.isInterestedInFileDrag (files);
}

void FirmwareIconElement::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    dragHandler.fileDragEnter (files, x, y);
}

void FirmwareIconElement::fileDragExit (const juce::StringArray& files)
{
    dragHandler.fileDragExit (files);
}

void FirmwareIconElement::filesDropped (const juce::StringArray& files, int x, int y)
{
    dragHandler.filesDropped (files, x, y);
}
