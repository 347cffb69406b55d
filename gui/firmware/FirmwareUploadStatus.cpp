#include "gui/firmware/FirmwareUploadStatus.h"

#include "firmware/FirmwareUpdaterService.h"
#include "gui/firmware/FirmwareVersionText.h"
#include "gui/widgets/MivuFonts.h"

FirmwareUploadStatus::FirmwareUploadStatus (juce::ValueTree runtimeRoot) : DialogBase (false)
{
    mivuRuntimeProperties.wrap (runtimeRoot);
    mivuProperties.wrap (runtimeRoot);
    mivuRuntimeProperties.onFirmwareUploadStatusChange = [this] (juce::String status) { statusChanged (status); };
    mivuRuntimeProperties.startListening();

    addChildComponent (actionButton);

    requestNewestVersion();
    startTimer (timerIntervalMs);
}

FirmwareUploadStatus::~FirmwareUploadStatus()
{
    stopTimer();
}

void FirmwareUploadStatus::requestNewestVersion()
{
    const auto port = ValueTreeWrapper::readValue<juce::String> (mivuRuntimeProperties.getValueTree(),
                                                                  MivuRuntimeProperties::SerialPortNameId);
    FirmwareUpdaterService::getInstance().requestUpdate (FirmwareVersionText::latestVersion(), port);
}

void FirmwareUploadStatus::statusChanged (const juce::String& status)
{
    auto setButtonText = [this] (const juce::String& text)
    {
        if (actionButton.getButtonText() != text)
            actionButton.setButtonText (text);
    };

    if (status == MivuRuntimeProperties::FirmwareUploadStatusSuccess)
    {
        state = succeeded;
        closeButton.setVisible (true);
        setButtonText ("LET'S PLAY");
        actionButton.setVisible (true);
        actionButton.onClick = [this] { closeButton.setToggleState (! closeButton.getToggleState(), juce::sendNotification); };
    }
    else if (status == MivuRuntimeProperties::FirmwareUploadStatusFailed)
    {
        state = failed;
        closeButton.setVisible (true);
        setButtonText ("TRY AGAIN");
        actionButton.setVisible (true);
        actionButton.onClick = [this]
        {
            requestNewestVersion();
            actionButton.setVisible (false);
        };
    }
    else
    {
        state = updating;
        actionButton.setVisible (false);
        closeButton.setVisible (false);
    }

    quitWaiting = status == MivuRuntimeProperties::FirmwareUploadStatusFinishingBeforeQuit;

    repaint();
}

void FirmwareUploadStatus::timerCallback()
{
    currentDot = (currentDot + 1) % numDots;
    repaint();
}

void FirmwareUploadStatus::resizeDialog (juce::Rectangle<float> card)
{
    const float x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();

    titleArea = { (int) (x + 0.5f * w) - (int) w / 2, (int) y + (int) (0.12f * h) - 12, (int) w, 24 };

    const float s = 0.4f * h;
    dotsArea = { x + 0.5f * w - 0.5f * s, y + 0.5f * h - 0.05f * h - 0.5f * s, s, s };

    // Equal arc lengths on the ellipse's own path, from its top centre clockwise.
    juce::Path ellipse;
    ellipse.addEllipse (dotsArea);
    const float length = ellipse.getLength();
    dotCentres.clearQuick();
    for (int i = 0; i < numDots; ++i)
        dotCentres.add (ellipse.getPointAlongPath (length * (float) i / (float) numDots));

    textBaseline = (int) (dotsArea.getY() + s) + (int) (0.05f * (float) getHeight()) + 15;
    textMaxLineWidth = (int) (0.85f * w);

    actionButton.setBounds ((int) (x + 0.5f * w) - 75, (int) (y + h - 17.5f - 15.0f) - 17, 150, 35);
}

void FirmwareUploadStatus::paintDialog (juce::Graphics& g, juce::Rectangle<float> card)
{
    g.setColour (FirmwareVersionText::textWhite);
    g.setFont (MivuGUI::MivuFonts::headingFont().withHeight (24.0f));
    g.drawText (title, titleArea, juce::Justification::centred, true);

    const auto& text = state == succeeded ? succeededText
                     : state == failed    ? failedText
                     : quitWaiting        ? finishingBeforeQuitText
                                          : updatingText;
    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (0.9f * 24.0f));
    g.drawMultiLineText (text, (int) (card.getX() + (card.getWidth() - (float) textMaxLineWidth) * 0.5f), textBaseline,
                         textMaxLineWidth, juce::Justification::centred);

    const float diameter = 0.05f * card.getHeight();
    const juce::Graphics::ScopedSaveState rotated (g);
    g.addTransform (juce::AffineTransform::rotation (dotsRotation, dotsArea.getCentreX(), dotsArea.getCentreY()));

    for (int i = 0; i < dotCentres.size(); ++i)
    {
        if (state == succeeded)
            g.setColour (succeededDotColour);
        else if (state == failed)
            g.setColour (failedDotColour);
        else
            g.setColour (juce::Colours::white.withAlpha (i == currentDot ? 1.0f : 0.4f));

        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (dotCentres[i]));
    }
}
