#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/InvisibleLinkButton.h"

// Tells the user that a firmware update needs the USB connection, with the
// device's version and the feed's newest.
class FirmwareWarningDialog : public DialogBase
{
public:
    FirmwareWarningDialog (juce::ValueTree runtimeRoot, std::function<void()> onDismissed);
    ~FirmwareWarningDialog() override;

    inline static const juce::String title { "UPDATE YOUR MIVU" };
    inline static const juce::String body { "Mivu needs to be connected via USB to a Mac or Windows\n"
                                            "computer to update the firmware." };
    // The maker's downloads page (a placeholder until the real address is known).
    inline static const juce::String downloadsPage { "www.mivu.example/downloads" };

    // The body as drawn; the link lies over its AppBlue runs (none at present).
    static juce::AttributedString bodyText();

    std::function<void()> dismissedCallback;
    juce::Rectangle<float> titleArea;
    juce::Rectangle<int> bodyArea, versionArea;

    InvisibleLinkButton downloadsLink { juce::URL ("https://" + downloadsPage) };

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> card) override;
    void resizeDialog (juce::Rectangle<float> card) override;
    void onDialogDismissed() override;

private:
    MivuProperties mivuProperties;
    MivuRuntimeProperties mivuRuntimeProperties;
    juce::TextLayout bodyLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareWarningDialog)
};
