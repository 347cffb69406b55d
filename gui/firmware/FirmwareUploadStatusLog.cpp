#include "gui/firmware/FirmwareUploadStatusLog.h"

#include "firmware/FirmwareUpdaterService.h"
#include "foundation/DebugLog.h"
#include "gui/firmware/FirmwareVersionText.h"

FirmwareUploadStatusLog::FirmwareUploadStatusLog (juce::ValueTree runtimeRoot)
{
    mivuRuntimeProperties.wrap (runtimeRoot);
    mivuRuntimeProperties.onFirmwareUploadStatusChange = [this] (juce::String) { triggerAsyncUpdate(); };
    mivuRuntimeProperties.onFirmwareUploadLog = [this] { triggerAsyncUpdate(); };
    mivuRuntimeProperties.onFirmwareUploadRunningChange = [this] (bool) { triggerAsyncUpdate(); };
    mivuRuntimeProperties.startListening();

    addAndMakeVisible (statusLine);
    addAndMakeVisible (logView);
    addAndMakeVisible (actionButton);

    statusLine.setText ("Click button to download latest (" + FirmwareVersionText::latestVersion() + ") firmware...",
                        juce::dontSendNotification);

    logView.setMultiLine (true, true);
    logView.setReadOnly (true);
    logView.setScrollToShowCursor (true);

    actionButton.onClick = [this] { buttonClicked(); };

    dragHandler.owner = this;
    dragHandler.onDrop = [this] (const juce::Array<juce::File>& files) { flashFiles (files); };

    updateButtonText();
    setSize (700, 500);
}

FirmwareUploadStatusLog::~FirmwareUploadStatusLog()
{
    cancelPendingUpdate();
    dragHandler.onDrop = nullptr;
}

namespace
{
    // The windows openWindow opened; each deletes itself when closed.
    juce::Array<juce::Component::SafePointer<juce::DialogWindow>>& openedWindows()
    {
        static juce::Array<juce::Component::SafePointer<juce::DialogWindow>> windows;
        return windows;
    }
}

FirmwareUploadStatusLog* FirmwareUploadStatusLog::openWindow (juce::ValueTree runtimeRoot, juce::Component* centreAround)
{
    auto* content = new FirmwareUploadStatusLog (runtimeRoot);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = windowTitle;
    options.dialogBackgroundColour = windowBackground;
    options.content.setOwned (content);
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = true;

    auto& windows = openedWindows();
    windows.removeIf ([] (const auto& window) { return window == nullptr; });
    windows.add (options.launchAsync());

    return content;
}

void FirmwareUploadStatusLog::closeOpenWindows()
{
    auto windows = std::move (openedWindows());
    openedWindows().clear();
    for (auto& window : windows)
        delete window.getComponent();
}

juce::String FirmwareUploadStatusLog::currentStatus() const
{
    return ValueTreeWrapper::readValue<juce::String> (mivuRuntimeProperties.getValueTree(),
                                                      MivuRuntimeProperties::FirmwareUploadStatusPropertyId);
}

bool FirmwareUploadStatusLog::uploadRunning() const
{
    return ValueTreeWrapper::readValue<bool> (mivuRuntimeProperties.getValueTree(), MivuRuntimeProperties::FirmwareUploadRunningId);
}

juce::String FirmwareUploadStatusLog::serialPortName() const
{
    return ValueTreeWrapper::readValue<juce::String> (mivuRuntimeProperties.getValueTree(), MivuRuntimeProperties::SerialPortNameId);
}

void FirmwareUploadStatusLog::flashFiles (const juce::Array<juce::File>& files)
{
    // A new request would clear and replace the one waiting for its pass or
    // the one a running flash works on.
    auto& service = FirmwareUpdaterService::getInstance();
    if (uploadRunning() || service.isRequestPending())
    {
        refusal = busyText;
        statusLine.setText (refusal, juce::dontSendNotification);
        DebugLog (busyText);
        return;
    }

    refusal = {};
    service.updateFromFiles (files, serialPortName());
}

void FirmwareUploadStatusLog::updateButtonText()
{
    juce::String text = "Download Firmware";
    if (uploadRunning())
        text = "Cancel Upload";
    else if (currentStatus() == MivuRuntimeProperties::FirmwareUploadStatusSuccess)
        text = "Close";

    if (actionButton.getButtonText() != text)
        actionButton.setButtonText (text);
}

void FirmwareUploadStatusLog::handleAsyncUpdate()
{
    ++refreshCount;
    updateButtonText();
    statusLine.setText (refusal.isNotEmpty() ? refusal : currentStatus(), juce::dontSendNotification);
    logView.setText (FirmwareUpdaterService::getInstance().getUploadLog(), true);

    const int end = logView.getTotalNumChars();
    logView.setHighlightedRegion ({ end, end });
    logView.setCaretPosition (end);
}

void FirmwareUploadStatusLog::buttonClicked()
{
    const auto text = actionButton.getButtonText();

    if (text == "Close")
    {
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            if (auto* close = window->getCloseButton())
                close->triggerClick();
    }
    else if (text == "Download Firmware")
    {
        FirmwareUpdaterService::getInstance().requestUpdate (FirmwareVersionText::latestVersion(), serialPortName());
    }
    else if (text == "Cancel Upload")
    {
        mivuRuntimeProperties.toggleValue (MivuRuntimeProperties::FirmwareUploadCancelTriggerPropertyId, false);
    }
}

void FirmwareUploadStatusLog::resized()
{
    const int W = getWidth(), H = getHeight();

    const int t = juce::jmin (H, 30);
    statusLine.setBounds (0, 0, W, t);
    const int R = H - t;

    const int b = juce::jmin (R, 30);
    actionButton.setBounds (W / 4, H - b + 2, juce::jmax (0, W - 2 * (W / 4)), juce::jmax (0, b - 4));

    logView.setBounds (20, t + 20, juce::jmax (0, W - 40), juce::jmax (0, R - b - 40));
}

void FirmwareUploadStatusLog::paintOverChildren (juce::Graphics& g)
{
    if (! dragHandler.dragging)
        return;

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
    g.setColour (juce::Colours::lightgreen);
    g.setFont (juce::Font (25.0f));
    g.drawFittedText (dropText, getLocalBounds(), juce::Justification::centred, 1);
}

bool FirmwareUploadStatusLog::isInterestedInFileDrag (const juce::StringArray& files)
{
    return dragHandler.isInterestedInFileDrag (files);
}

void FirmwareUploadStatusLog::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    dragHandler.fileDragEnter (files, x, y);
}

void FirmwareUploadStatusLog::fileDragExit (const juce::StringArray& files)
{
    dragHandler.fileDragExit (files);
}

void FirmwareUploadStatusLog::filesDropped (const juce::StringArray& files, int x, int y)
{
    dragHandler.filesDropped (files, x, y);
}
