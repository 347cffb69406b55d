#include "gui/dialogs/InfoDialogBase.h"

#include "gui/widgets/MivuFonts.h"

InfoDialogBase::InfoDialogBase()
    : DialogBase (true),
      subtitleFont (MivuGUI::MivuFonts::bodyFontBold()),
      titleFont (MivuGUI::MivuFonts::bodyFontBold()),
      tagFont (MivuGUI::MivuFonts::bodyFont().withHeight (17.0f)),
      bodyTextFont (MivuGUI::MivuFonts::bodyFont().withHeight (bodyTextHeight)),
      detailLabelFont (MivuGUI::MivuFonts::bodyFont().withHeight (19.0f)),
      detailValueFont (MivuGUI::MivuFonts::bodyFontBold().withHeight (19.0f))
{
    loadButton.setButtonText ("LOAD");
    addAndMakeVisible (loadButton);
    loadButton.onClick = [this]
    {
        if (isEntryStillListed && ! isEntryStillListed())
        {
            entryGone = true;
            loadButton.setEnabled (false);
            repaint();
            return;
        }

        setVisible (false);

        // The load may open the next dialog, and the host delete this one.
        if (auto load = onLoad)
            load();
    };
}

InfoDialogBase::~InfoDialogBase() = default;

void InfoDialogBase::setLoadEnabled (bool shouldBeEnabled)
{
    loadButton.setEnabled (shouldBeEnabled && ! entryGone);
}

juce::Rectangle<int> InfoDialogBase::getGoneMessageArea() const
{
    const auto card = dialogArea.toNearestInt();
    return { card.getX() + 20, loadButton.getY() - 30, juce::jmax (0, card.getWidth() - 40), 22 };
}

void InfoDialogBase::paintOverChildren (juce::Graphics& g)
{
    if (! entryGone || goneMessage.isEmpty())
        return;

    g.setFont (MivuGUI::MivuFonts::bodyFontBold().withHeight (17.0f));
    g.setColour (juce::Colours::white);
    g.drawFittedText (goneMessage, getGoneMessageArea(), juce::Justification::centred, 1, 0.8f);
}

juce::Rectangle<float> InfoDialogBase::clearOfCloseButton (juce::Rectangle<float> line) const
{
    const auto button = closeButton.getBounds().toFloat();
    if (! closeButton.isVisible() || line.getBottom() <= button.getY() || line.getY() >= button.getBottom())
        return line;

    // Narrowed on both sides alike, so a centred text stays centred on the card.
    const float inset = juce::jmax (0.0f, button.getRight() + closeButtonGap - line.getX());
    return line.reduced (juce::jmin (inset, line.getWidth() / 2.0f), 0.0f);
}

void InfoDialogBase::resizeDialog (juce::Rectangle<float> area)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();

    const float titleH = juce::jmin (0.13f * H, 50.0f);
    titleArea = clearOfCloseButton ({ X, Y + 16.0f, W, titleH });
    titleFont = MivuGUI::MivuFonts::bodyFontBold().withHeight (titleH);

    const float subH = juce::jmin (0.1f * H, 26.0f);
    subtitleArea = clearOfCloseButton ({ X, Y + 16.0f + titleH - 0.2f * subH, W, subH });
    subtitleFont = MivuGUI::MivuFonts::bodyFontBold().withHeight (subH);

    coverArea = { X + 0.1f * W, Y + 0.25f * H, 0.5f * H, 0.5f * H };
    tagFont = MivuGUI::MivuFonts::bodyFont().withHeight (17.0f);

    const int left = (int) (coverArea.getRight() + 5.0f);
    const int width = (int) (X + 0.75f * W - (float) left);
    lowerTextLine = { (int) (coverArea.getBottom() - bodyTextHeight), left, width };
    upperTextLine = { (int) (coverArea.getY() + 17.0f), left, width };

    detailLabelFont = MivuGUI::MivuFonts::bodyFont().withHeight (19.0f);
    detailValueFont = MivuGUI::MivuFonts::bodyFontBold().withHeight (19.0f);

    const float cx = X + 0.72f * W;
    const float cy = (float) upperTextLine.y - 13.3f;
    for (int row = 0; row < 3; ++row)
    {
        detailCells[(size_t) (2 * row)] = { cx, cy + 30.4f * (float) row, 80.0f, 19.0f };
        detailCells[(size_t) (2 * row + 1)] = { cx + 80.0f, cy + 30.4f * (float) row, 80.0f, 19.0f };
    }

    loadButton.setBounds (rightButtonSlot);
}
