#pragma once

#include "gui/pairing/BluetoothPairingWindow.h"

#include <vector>

namespace mivutest
{
    // The pairing windows on the desktop now.
    inline std::vector<BluetoothPairingWindow*> pairingWindows()
    {
        std::vector<BluetoothPairingWindow*> found;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* w = dynamic_cast<BluetoothPairingWindow*> (desktop.getComponent (i)))
                found.push_back (w);

        return found;
    }
}
