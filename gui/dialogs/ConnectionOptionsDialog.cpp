#include "gui/dialogs/ConnectionOptionsDialog.h"

#include "gui/widgets/MivuFonts.h"

ConnectionOptionsDialog::ConnectionOptionsDialog (juce::ValueTree appSettingsTree, juce::ValueTree uiTree)
    : DialogBase (true)
{
    // Changes made elsewhere (the settings panel) move the selection too.
    appProperties.wrap (appSettingsTree);
    appProperties.onCommTypeChange = [this] (CommType type) { showCommType (type); };
    appProperties.startListening();

    uiProperties.wrap (uiTree);

    addAndMakeVisible (connectionSelector);
    okButton.setButtonText ("OK");
    addAndMakeVisible (okButton);
    okButton.onClick = [this]
    {
        setVisible (false);
        requestPairingIfBluetooth();
    };

    // Lit before the change callback is set, so opening the dialog writes nothing.
    showCommType (appProperties.getCommType());
    connectionSelector.onCommTypeChanged = [this] (CommType type) { appProperties.setCommType (type); };
}

ConnectionOptionsDialog::~ConnectionOptionsDialog() = default;

void ConnectionOptionsDialog::showCommType (CommType type)
{
    if (type == midiCommType)
        connectionSelector.buttons[1]->setToggleState (true, juce::sendNotification);
    else if (type == serialCommType)
        connectionSelector.buttons[0]->setToggleState (true, juce::sendNotification);
}

void ConnectionOptionsDialog::requestPairingIfBluetooth()
{
    if (appProperties.getCommType() == midiCommType)
        uiProperties.toggleValue (UiProperties::BluetoothButtonClickedPropertyId, true);
}

void ConnectionOptionsDialog::onDialogDismissed()
{
    requestPairingIfBluetooth();
}

void ConnectionOptionsDialog::resizeDialog (juce::Rectangle<float> area)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();

    titleArea = { (int) (X + 5.0f), (int) (Y + 0.15f * H), (int) (W - 15.0f), (int) titleHeight };

    // A fixed size: on the widest card it reaches 5 pixels past the card's right edge.
    connectionSelector.setBounds ((int) X + 155, (int) (Y + 0.35f * H), 400, 55);

    const int centreX = (int) (X + 0.5f * W);
    const int centreY = (int) (Y + 0.8f * H);
    rightButtonSlot.setPosition (centreX - rightButtonSlot.getWidth() / 2, centreY - rightButtonSlot.getHeight() / 2);
    okButton.setBounds (rightButtonSlot);
}

void ConnectionOptionsDialog::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    g.setColour (juce::Colours::white);
    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (titleHeight));
    g.drawText ("Mivu connection", titleArea.toFloat(), juce::Justification::centred, true);
}
