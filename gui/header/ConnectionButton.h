#pragma once

#include "device/MivuProperties.h"
#include "foundation/MivuAppProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The header's connection icon: USB or Bluetooth LE MIDI, connected or not,
// following the "commType" setting and the device's "connectedStatus".
class ConnectionButton : public juce::Button
{
public:
    ConnectionButton();
    ~ConnectionButton() override;

    // Either tree may be the root above the wrapped one.
    void init (juce::ValueTree appSettingsTree, juce::ValueTree deviceTree);

    MivuAppProperties appProperties;
    MivuProperties deviceProperties;
    int imageIndex = 0;
    // USB and Bluetooth LE MIDI disconnected, then both connected.
    std::array<std::unique_ptr<juce::Drawable>, 4> images;

    // The image for a comm type and a status; "NoneCommType" keeps `current`.
    static int imageIndexFor (CommType type, int status, int current);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void show (CommType type, int status);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionButton)
};
