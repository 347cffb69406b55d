#include "gui/pairing/BluetoothPairingWindow.h"

const juce::String BluetoothPairingWindow::title ("Bluetooth MIDI Pairing");

const juce::String BluetoothPairingWindow::instructions (
    "To connect your Mivu over Bluetooth LE MIDI, first pair it in your system's Bluetooth settings.\n\n"
    "Once it is paired, choose the MIDI connection: the Mivu's MIDI ports appear and it connects by itself.");

class BluetoothPairingWindow::Content : public juce::Component
{
public:
    explicit Content (std::function<void()> close)
    {
        text.setText (instructions, juce::dontSendNotification);
        text.setJustificationType (juce::Justification::topLeft);
        text.setFont (juce::Font (15.0f));
        addAndMakeVisible (text);

        okButton.onClick = std::move (close);
        addAndMakeVisible (okButton);

        setSize (420, 170);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (16);
        okButton.setBounds (area.removeFromBottom (28).removeFromRight (90));
        area.removeFromBottom (8);
        text.setBounds (area);
    }

    juce::Label text { "instructions" };
    juce::TextButton okButton { "OK" };
};

BluetoothPairingWindow::BluetoothPairingWindow (const juce::Rectangle<int>* bounds, std::function<void()> closed)
    : juce::DocumentWindow (title, juce::Colours::darkgrey, juce::DocumentWindow::closeButton),
      onClosed (std::move (closed))
{
    setUsingNativeTitleBar (false);
    setContentOwned (new Content ([this] { closeButtonPressed(); }), true);
    setResizable (false, false);

    if (bounds != nullptr)
        setBounds (*bounds);
    else
        centreWithSize (getWidth(), getHeight());

    setVisible (true);
    toFront (true);
}

BluetoothPairingWindow::~BluetoothPairingWindow() = default;

void BluetoothPairingWindow::closeButtonPressed()
{
    // Hidden at once; the owner destroys it once this event is over.
    setVisible (false);

    if (auto closed = onClosed)
        closed();
}
