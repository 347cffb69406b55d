#include "gui/dialogs/DeleteDialog.h"

#include "gui/widgets/MivuFonts.h"

DeleteDialog::DeleteDialog (const juce::String& entryName, std::function<void()> confirm)
    : DialogBase (true), name (entryName), onConfirm (std::move (confirm))
{
    jassert (onConfirm != nullptr);

    addAndMakeVisible (noButton);
    addAndMakeVisible (yesButton);

    noButton.setButtonText ("NO");
    noButton.buttonType = MivuGUI::MivuTextButton::Secondary;
    yesButton.setButtonText ("YES");

    noButton.onClick = [this] { setVisible (false); };
    yesButton.onClick = [this]
    {
        // A copy, so a deletion that replaces this card's function keeps running.
        if (auto run = onConfirm)
            run();
        setVisible (false);
    };

    // Only the two buttons or a click beside the card close it.
    closeButton.setVisible (false);
}

DeleteDialog::~DeleteDialog() = default;

void DeleteDialog::resizeDialog (juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float cx = x + w / 2.0f;

    firstLine = { (int) (x + 5.0f), (int) (y + 0.2f * h), (int) (w - 10.0f), (int) textHeight };
    secondLine = firstLine.withY ((int) (y + 0.2f * h + textHeight * 1.1f));

    const int bw = rightButtonSlot.getWidth(), bh = rightButtonSlot.getHeight();
    const int top = (int) (y + 0.7f * h) - bh / 2;
    noButton.setBounds ((int) (cx - (float) bw / 2.0f - 5.0f) - bw / 2, top, bw, bh);
    yesButton.setBounds ((int) ((float) bw / 2.0f + cx + 5.0f) - bw / 2, top, bw, bh);
}

void DeleteDialog::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    g.setColour (juce::Colours::white);
    g.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (textHeight));
    g.drawText ("Are you sure you want to", firstLine, juce::Justification::centred, true);
    g.drawText ("delete " + name + "?", secondLine, juce::Justification::centred, true);
}
