#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/MivuTextButton.h"

// Asks whether to restore a device found in firmware-update mode. It cannot
// be dismissed: the user answers with one of its two buttons.
class FwUpdateQueryDialog : public DialogBase
{
public:
    explicit FwUpdateQueryDialog (juce::ValueTree runtimeRoot);
    ~FwUpdateQueryDialog() override;

    inline static const juce::String firstLine { "We have found an Mivu in DFU Mode." };
    inline static const juce::String secondLine { "You can restore it with a firmware update." };

    MivuGUI::MivuTextButton cancelButton { MivuGUI::MivuTextButton::Secondary };
    MivuGUI::MivuTextButton updateButton { MivuGUI::MivuTextButton::Primary };
    float fontHeight = 19.0f;
    juce::Rectangle<int> firstLineArea, secondLineArea;

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> card) override;
    void resizeDialog (juce::Rectangle<float> card) override;
    float getMaximumWidth() override { return 400.0f; }

private:
    juce::ValueTree runtimeRoot;
    MivuRuntimeProperties mivuRuntimeProperties;
    MivuProperties mivuProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FwUpdateQueryDialog)
};
