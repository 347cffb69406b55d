#include "gui/header/ConnectionButton.h"

#include "BinaryData.h"

namespace
{
    std::unique_ptr<juce::Drawable> svg (const char* data, int size)
    {
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }
}

ConnectionButton::ConnectionButton() : juce::Button ("ConnectionButton")
{
    images[0] = svg (BinaryData::HeaderUsbDisconnected_svg, BinaryData::HeaderUsbDisconnected_svgSize);
    images[1] = svg (BinaryData::HeaderBleDisconnected_svg, BinaryData::HeaderBleDisconnected_svgSize);
    images[2] = svg (BinaryData::HeaderUsbConnected_svg, BinaryData::HeaderUsbConnected_svgSize);
    images[3] = svg (BinaryData::HeaderBleConnected_svg, BinaryData::HeaderBleConnected_svgSize);
}

ConnectionButton::~ConnectionButton() = default;

int ConnectionButton::imageIndexFor (CommType type, int status, int current)
{
    const bool connected = status == MivuProperties::connected;

    switch (type)
    {
        case serialCommType: return connected ? 2 : 0;
        case midiCommType:   return connected ? 3 : 1;
        default:             return current;
    }
}

void ConnectionButton::show (CommType type, int status)
{
    imageIndex = imageIndexFor (type, status, imageIndex);
    repaint();
}

void ConnectionButton::init (juce::ValueTree appSettingsTree, juce::ValueTree deviceTree)
{
    appProperties.wrap (appSettingsTree);
    appProperties.onCommTypeChange = [this] (CommType type)
    {
        show (type, ValueTreeWrapper::readValue<int> (deviceProperties.getValueTree(), MivuProperties::ConnectionStatusPropertyId));
    };
    appProperties.startListening();

    deviceProperties.wrap (deviceTree);
    deviceProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        show (appProperties.getCommType(), status);
    };
    deviceProperties.startListening();

    show (appProperties.getCommType(),
          ValueTreeWrapper::readValue<int> (deviceProperties.getValueTree(), MivuProperties::ConnectionStatusPropertyId));
}

void ConnectionButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (getWidth() <= 0 || imageIndex < 0 || imageIndex >= (int) images.size() || images[(size_t) imageIndex] == nullptr)
        return;

    images[(size_t) imageIndex]->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
