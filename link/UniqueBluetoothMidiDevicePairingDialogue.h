#pragma once

#include "link/BluetoothMidiSelectorWindowHelper.h"

// The Bluetooth LE MIDI pairing window, at most one at a time: asking again
// while it shows brings it to the front; once the user closes it, the next
// ask opens a new one. Message thread only.
class UniqueBluetoothMidiDevicePairingDialogue
{
public:
    static void open (juce::Rectangle<int>* bounds = nullptr);

    // The platform's window; without one, open only logs.
    static void setWindowBackend (std::unique_ptr<PairingWindowBackend> backend);

    static bool bleDialogOpened;
    // The helper shown last; not owned, and only valid while bleDialogOpened.
    static BluetoothMidiSelectorWindowHelper* windowHelper;

private:
    static std::unique_ptr<PairingWindowBackend>& backendHolder();
};
