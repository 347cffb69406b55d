#pragma once

#include "link/PairingWindowBackend.h"

#include <juce_events/juce_events.h>

// Owns one pairing window. It destroys itself once the user has closed the
// window, or at shut-down with the other DeletedAtShutdown objects.
class BluetoothMidiSelectorWindowHelper : public juce::DeletedAtShutdown
{
public:
    struct Callbacks
    {
        // Told that the window's modal state ended, with result 0.
        std::function<void (int)> modalCallback;
        std::function<void()> onWindowClosed;
    };

    BluetoothMidiSelectorWindowHelper (PairingWindowBackend& backend,
                                       std::function<void (int)> modalCallback,
                                       const juce::Rectangle<int>* bounds);
    ~BluetoothMidiSelectorWindowHelper() override;

    void orderFront();
    PairingWindowBackend::Window* getWindow() const noexcept { return window.get(); }

private:
    void windowWillClose();

    std::unique_ptr<PairingWindowBackend::Window> window;
    std::unique_ptr<Callbacks> callbacks;
    bool modalStateFinished = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BluetoothMidiSelectorWindowHelper)
    JUCE_DECLARE_NON_COPYABLE (BluetoothMidiSelectorWindowHelper)
};
