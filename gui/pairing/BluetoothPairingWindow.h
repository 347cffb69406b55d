#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Our pairing window on systems without one of their own: it tells the user
// to pair the device in the system's Bluetooth settings and then to use the
// MIDI connection, where the link finds the device's ports.
class BluetoothPairingWindow : public juce::DocumentWindow
{
public:
    static const juce::String title;
    static const juce::String instructions;

    // Centred when no bounds are given.
    BluetoothPairingWindow (const juce::Rectangle<int>* bounds, std::function<void()> onClosed);
    ~BluetoothPairingWindow() override;

    void closeButtonPressed() override;

private:
    class Content;

    std::function<void()> onClosed;

    JUCE_DECLARE_NON_COPYABLE (BluetoothPairingWindow)
};
