#include "gui/firmware/FwUpdateQueryDialog.h"

#include "gui/firmware/FirmwareUploadStatus.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/widgets/MivuFonts.h"

FwUpdateQueryDialog::FwUpdateQueryDialog (juce::ValueTree root)
    : DialogBase (false), runtimeRoot (root)
{
    mivuRuntimeProperties.wrap (runtimeRoot);
    mivuProperties.wrap (runtimeRoot);

    cancelButton.setButtonText ("CANCEL");
    updateButton.setButtonText ("UPDATE");
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (updateButton);

    cancelButton.onClick = [this]
    {
        mivuProperties.toggleValue (MivuProperties::TriggerStartDeviceDetectionPropertyId, false);
        setVisible (false);
    };

    updateButton.onClick = [this]
    {
        mivuRuntimeProperties.setFirmwareUploadStatus (MivuRuntimeProperties::FirmwareUploadStatusIdle);

        auto status = std::make_unique<FirmwareUploadStatus> (runtimeRoot);
        status->setAlwaysOnTop (true);
        auto* shown = status.get();
        if (DialogHost::showFrom (*this, std::move (status)))
            shown->toFront (false);

        setVisible (false);
    };
}

FwUpdateQueryDialog::~FwUpdateQueryDialog() = default;

void FwUpdateQueryDialog::resizeDialog (juce::Rectangle<float> card)
{
    const float x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    const float F = fontHeight;

    firstLineArea = { (int) (x + 5.0f), (int) (y + 0.2f * h), (int) (w - 10.0f), (int) F };
    secondLineArea = { (int) (x + 5.0f), (int) (y + 0.2f * h + 1.1f * F), (int) (w - 10.0f), (int) F };

    const float cx = x + 0.5f * w;
    const int cy = (int) (y + 0.7f * h);
    leftButtonSlot.setPosition ((int) (cx - 42.5f - 5.0f) - 42, cy - 16);
    rightButtonSlot.setPosition ((int) (cx + 42.5f + 5.0f) - 42, cy - 16);
    cancelButton.setBounds (leftButtonSlot);
    updateButton.setBounds (rightButtonSlot);
}

void FwUpdateQueryDialog::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    g.setColour (juce::Colours::white);
    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (fontHeight));
    g.drawText (firstLine, firstLineArea, juce::Justification::centred, true);
    g.drawText (secondLine, secondLineArea, juce::Justification::centred, true);
}
