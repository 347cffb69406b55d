#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/widgets/MivuTextButton.h"

// Offers the feed's newer firmware. "GET IT" hides the offer and then runs
// the update function its opener gives; until then it does nothing.
class FirmwareUpdateAvailable : public DialogBase
{
public:
    explicit FirmwareUpdateAvailable (juce::ValueTree runtimeRoot);
    ~FirmwareUpdateAvailable() override;

    inline static const juce::String title { "FIRMWARE UPDATE" };
    inline static const juce::String body { "There's a new firmware update!\n"
                                            "Update to make sure Mivu sounds as good as it possibly can." };

    void setUpdateFunction (std::function<void()> f);

    juce::Rectangle<int> titleArea, bodyArea, versionArea;
    MivuGUI::MivuTextButton notNowButton { MivuGUI::MivuTextButton::Secondary };
    MivuGUI::MivuTextButton getItButton { MivuGUI::MivuTextButton::Primary };

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> card) override;
    void resizeDialog (juce::Rectangle<float> card) override;
    float getDialogRatio() override { return 0.53f; }

private:
    MivuProperties mivuProperties;
    MivuRuntimeProperties mivuRuntimeProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateAvailable)
};
