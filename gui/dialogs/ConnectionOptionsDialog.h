#pragma once

#include "foundation/MivuAppProperties.h"
#include "foundation/UiProperties.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/settings/MivuConnectionComponent.h"
#include "gui/widgets/MivuTextButton.h"

// "Mivu connection": the user picks USB or Bluetooth LE MIDI, stored at once
// as "commType". Closing it, by "OK" or a dismissal, while Bluetooth LE MIDI
// is chosen fires "bluetoothButtonClicked", which opens the pairing window.
class ConnectionOptionsDialog : public DialogBase
{
public:
    ConnectionOptionsDialog (juce::ValueTree appSettingsTree, juce::ValueTree uiTree);
    ~ConnectionOptionsDialog() override;

    float titleHeight = 25.0f;
    juce::Rectangle<int> titleArea;
    MivuGUI::MivuTextButton okButton { MivuGUI::MivuTextButton::Primary };
    UiProperties uiProperties;
    MivuAppProperties appProperties;
    MivuConnectionComponent connectionSelector;

    void paintDialog (juce::Graphics& g, juce::Rectangle<float> area) override;
    void resizeDialog (juce::Rectangle<float> area) override;
    float getDialogRatio() override { return 0.37f; }
    float getMaximumWidth() override { return 550.0f; }
    void onDialogDismissed() override;

private:
    void showCommType (CommType type);
    void requestPairingIfBluetooth();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionOptionsDialog)
};
