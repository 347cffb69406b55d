#include "link/BluetoothMidiSelectorWindowHelper.h"

BluetoothMidiSelectorWindowHelper::BluetoothMidiSelectorWindowHelper (PairingWindowBackend& backend,
                                                                      std::function<void (int)> modalCallback,
                                                                      const juce::Rectangle<int>* bounds)
{
    callbacks = std::make_unique<Callbacks>();
    callbacks->modalCallback = std::move (modalCallback);

    juce::WeakReference<BluetoothMidiSelectorWindowHelper> self (this);
    callbacks->onWindowClosed = [self]
    {
        // Later, not now: the window is still handling its own close event.
        juce::MessageManager::callAsync ([self]
        {
            if (auto* helper = self.get())
                delete helper;
        });
    };

    window = backend.createWindow (bounds, [self]
    {
        if (auto* helper = self.get())
            helper->windowWillClose();
    });
}

BluetoothMidiSelectorWindowHelper::~BluetoothMidiSelectorWindowHelper()
{
    masterReference.clear();

    // Gone without the user closing it (at shut-down): its modal state ends too,
    // so nobody keeps a pointer to this helper.
    if (! modalStateFinished && callbacks->modalCallback)
        callbacks->modalCallback (0);

    callbacks.reset();
    window.reset();
}

void BluetoothMidiSelectorWindowHelper::orderFront()
{
    if (window != nullptr)
        window->toFront();
}

void BluetoothMidiSelectorWindowHelper::windowWillClose()
{
    if (modalStateFinished)
        return;

    modalStateFinished = true;

    if (callbacks->modalCallback)
        callbacks->modalCallback (0);

    if (callbacks->onWindowClosed)
        callbacks->onWindowClosed();
}
