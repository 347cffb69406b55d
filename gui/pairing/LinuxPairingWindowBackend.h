#pragma once

#include "link/PairingWindowBackend.h"

// The pairing window of our own (the system offers none on Linux).
class LinuxPairingWindowBackend : public PairingWindowBackend
{
public:
    std::unique_ptr<Window> createWindow (const juce::Rectangle<int>* bounds,
                                          std::function<void()> onClosed) override;
};
