#include "gui/pairing/LinuxPairingWindowBackend.h"

#include "gui/pairing/BluetoothPairingWindow.h"

namespace
{
    class PairingWindow : public PairingWindowBackend::Window
    {
    public:
        PairingWindow (const juce::Rectangle<int>* bounds, std::function<void()> onClosed)
            : window (bounds, std::move (onClosed)) {}

        void toFront() override
        {
            window.setVisible (true);
            window.toFront (true);
        }

    private:
        BluetoothPairingWindow window;
    };
}

std::unique_ptr<PairingWindowBackend::Window> LinuxPairingWindowBackend::createWindow (const juce::Rectangle<int>* bounds,
                                                                                       std::function<void()> onClosed)
{
    return std::make_unique<PairingWindow> (bounds, std::move (onClosed));
}
