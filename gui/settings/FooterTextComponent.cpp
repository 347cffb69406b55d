#include "gui/settings/FooterTextComponent.h"

#include "gui/widgets/MivuFonts.h"
#include "platform/UpdateFramework.h"

const juce::StringArray FooterTextComponent::texts { "Serial Number", "Firmware Version", "App Version" };

FooterTextComponent::FooterTextComponent (int index, bool isInteractive)
    : interactive (isInteractive), lineIndex (index)
{
}

FooterTextComponent::~FooterTextComponent() = default;

void FooterTextComponent::init (juce::ValueTree runtimeRoot)
{
    mivuProperties.wrap (runtimeRoot);
    mivuProperties.onFirmwareVersionChange = [this] (juce::String) { repaint(); };
    mivuProperties.onHardwareSerialNumberChange = [this] (juce::String) { repaint(); };
    mivuProperties.startListening();
    repaint();
}

juce::String FooterTextComponent::getText() const
{
    const auto tree = mivuProperties.getValueTree();
    juce::String value;

    switch (lineIndex)
    {
        case 0: value = ValueTreeWrapper::readValue<juce::String> (tree, MivuProperties::HardwareSerialNumberId).toUpperCase(); break;
        case 1: value = ValueTreeWrapper::readValue<juce::String> (tree, MivuProperties::FirmwareVersionId); break;
        case 2: value = appVersion; break;
        default: break;
    }

    return texts[lineIndex] + " " + value;
}

void FooterTextComponent::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (h * 0.625f * 1.6f));
    g.setColour (hovered && interactive ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    g.drawText (getText(), getLocalBounds(), juce::Justification::centred, true);
}

void FooterTextComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void FooterTextComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void FooterTextComponent::mouseUp (const juce::MouseEvent&)
{
    if (! interactive || lineIndex != 2)
        return;

    if (auto* updater = UpdateFramework::getSharedUpdater())
        updater->checkForUpdatesOnUserRequest();
}
