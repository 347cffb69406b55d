#pragma once

#include "device/MivuRuntimeProperties.h"
#include "gui/firmware/FirmwareDragHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The content of the "Firmware Upload" window: the upload status, the whole
// upload log and one button that downloads the newest firmware, cancels the
// running upload or closes the window. Firmware files dropped on it are
// flashed, unless an upload is waiting or running already: the refusal then
// stays in the status line until the next drop.
class FirmwareUploadStatusLog : public juce::Component,
                                public juce::AsyncUpdater,
                                public juce::FileDragAndDropTarget
{
public:
    explicit FirmwareUploadStatusLog (juce::ValueTree runtimeRoot);
    ~FirmwareUploadStatusLog() override;

    inline static const juce::String windowTitle { "Firmware Upload" };
    inline static const juce::String dropText { "Drop Files to Begin Upload" };
    inline static const juce::String busyText { "An upload is waiting or running: the dropped files were not taken." };
    inline static const juce::Colour windowBackground { 0xff2c2e38 };

    // Opens a "Firmware Upload" window centred around the component and
    // returns its content (owned by the window, which deletes itself when
    // closed).
    static FirmwareUploadStatusLog* openWindow (juce::ValueTree runtimeRoot, juce::Component* centreAround);
    // Closes and deletes every window openWindow opened that is still open
    // (at quit). Message thread.
    static void closeOpenWindows();

    // Flashes the files through the service, or, while an upload runs,
    // leaves the running one alone and says so here and in the debug log.
    void flashFiles (const juce::Array<juce::File>& files);

    void updateButtonText();
    void handleAsyncUpdate() override;

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    juce::Label statusLine;
    juce::TextEditor logView;
    juce::TextButton actionButton;
    FirmwareDragHandler<FirmwareUploadStatusLog> dragHandler;

    // How many refreshes ran: bursts of changes collapse into one.
    int refreshCount = 0;

private:
    juce::String currentStatus() const;
    bool uploadRunning() const;
    juce::String serialPortName() const;
    void buttonClicked();

    // Shown instead of the status until the next drop.
    juce::String refusal;

    MivuRuntimeProperties mivuRuntimeProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUploadStatusLog)
};
