#include "link/UniqueBluetoothMidiDevicePairingDialogue.h"

#include "foundation/DebugLog.h"

bool UniqueBluetoothMidiDevicePairingDialogue::bleDialogOpened = false;
BluetoothMidiSelectorWindowHelper* UniqueBluetoothMidiDevicePairingDialogue::windowHelper = nullptr;

std::unique_ptr<PairingWindowBackend>& UniqueBluetoothMidiDevicePairingDialogue::backendHolder()
{
    static std::unique_ptr<PairingWindowBackend> backend;
    return backend;
}

void UniqueBluetoothMidiDevicePairingDialogue::setWindowBackend (std::unique_ptr<PairingWindowBackend> backend)
{
    backendHolder() = std::move (backend);
}

void UniqueBluetoothMidiDevicePairingDialogue::open (juce::Rectangle<int>* bounds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (bleDialogOpened)
    {
        windowHelper->orderFront();
        return;
    }

    auto& backend = backendHolder();

    if (backend == nullptr)
    {
        DebugLog ("UniqueBluetoothMidiDevicePairingDialogue", "no pairing window on this platform");
        return;
    }

    auto modalCallback = [] (int) { bleDialogOpened = false; };
    windowHelper = new BluetoothMidiSelectorWindowHelper (*backend, modalCallback, bounds);
    bleDialogOpened = true;
}
