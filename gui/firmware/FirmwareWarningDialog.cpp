#include "gui/firmware/FirmwareWarningDialog.h"

#include "gui/firmware/FirmwareVersionText.h"
#include "gui/widgets/AppBlueRuns.h"
#include "gui/widgets/MivuFonts.h"

FirmwareWarningDialog::FirmwareWarningDialog (juce::ValueTree runtimeRoot, std::function<void()> onDismissed)
    : DialogBase (true), dismissedCallback (std::move (onDismissed))
{
    mivuProperties.wrap (runtimeRoot);
    mivuRuntimeProperties.wrap (runtimeRoot);
    FirmwareVersionText::repaintOnFeedArrival (mivuRuntimeProperties, *this);
    mivuRuntimeProperties.startListening();

    addAndMakeVisible (downloadsLink);
    downloadsLink.setBounds ({});
}

FirmwareWarningDialog::~FirmwareWarningDialog() = default;

juce::AttributedString FirmwareWarningDialog::bodyText()
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (body, MivuGUI::MivuFonts::bodyFont().withHeight (0.9f * 24.0f), FirmwareVersionText::textWhite);
    return text;
}

void FirmwareWarningDialog::onDialogDismissed()
{
    if (dismissedCallback)
        dismissedCallback();
}

void FirmwareWarningDialog::resizeDialog (juce::Rectangle<float> card)
{
    const float x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    const auto whole = card.toNearestInt();
    const int X = whole.getX(), Y = whole.getY(), W = whole.getWidth(), H = whole.getHeight();

    titleArea = { x, y + 0.12f * h - 12.0f, w, 24.0f };
    const int d = juce::jmin ((int) (y + 0.12f * h - 12.0f + 24.0f) - Y, H);
    versionArea = { X, Y + H - d, W, d };
    bodyArea = { X, Y + H / 2 - (H - d) / 2, W, H - d };

    bodyLayout.createLayout (bodyText(), w);

    // The link covers the first AppBlue run; the layout is drawn centred
    // vertically in the body, so its boxes move by the same offset.
    const auto boxes = AppBlueRuns::boxesOf (bodyLayout);
    const float top = (float) bodyArea.getY() + ((float) bodyArea.getHeight() - bodyLayout.getHeight()) * 0.5f;
    downloadsLink.setBounds (boxes.isEmpty() ? juce::Rectangle<int>()
                                             : boxes.getFirst().translated (bodyArea.getX(), juce::roundToInt (top)));
}

void FirmwareWarningDialog::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    g.setColour (FirmwareVersionText::textWhite);
    g.setFont (MivuGUI::MivuFonts::headingFont().withHeight (24.0f));
    g.drawText (title, titleArea, juce::Justification::centred, false);

    bodyLayout.draw (g, bodyArea.toFloat());

    g.setColour (FirmwareVersionText::textWhite);
    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (15.0f));
    g.drawFittedText (FirmwareVersionText::versionLine (mivuProperties), versionArea, juce::Justification::centred, 1);
}
