#include "gui/dialogs/DialogBase.h"

#include "BinaryData.h"
#include "gui/widgets/MivuColors.h"

DialogBase::DialogBase (bool isDismissable)
    : defaultCoverImage (juce::ImageCache::getFromMemory (BinaryData::Stock_art_0_1_mivu_png, BinaryData::Stock_art_0_1_mivu_pngSize)),
      dismissable (isDismissable)
{
    // Added in either case; it only shows on a dialog that may be dismissed.
    closeButton.setVisible (dismissable);
    addChildComponent (closeButton);
    closeButton.onClick = [this] { dismiss(); };
}

DialogBase::~DialogBase() = default;

void DialogBase::dismiss()
{
    setVisible (false);
    onDialogDismissed();
}

void DialogBase::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    const float cardWidth = juce::jmin (getRelativeDialogWidth() * w, getMaximumWidth());
    const float cardHeight = getDialogRatio() * cardWidth;
    const float x = w * 0.5f - cardWidth * 0.5f;
    const float y = h * 0.5f - cardHeight * 0.5f;
    dialogArea = { x, y, cardWidth, cardHeight };

    const int right = (int) (x + 0.9f * cardWidth);
    const int row = (int) (y + 0.86f * cardHeight) - 16;
    leftButtonSlot = { right - 137, row, 85, 33 };
    rightButtonSlot = { right - 42, row, 85, 33 };

    closeButton.setBounds ((int) (x + 22.5f) - 12, (int) (y + 22.5f) - 12, 25, 25);

    resizeDialog (dialogArea);
}

void DialogBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));

    g.setColour (MivuColors::InfoDialogBackground);
    g.fillRoundedRectangle (dialogArea, cornerSize);

    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (dialogArea, cornerSize, 2.5f);

    paintDialog (g, dialogArea);
}

void DialogBase::mouseUp (const juce::MouseEvent& e)
{
    if (outsideClickLocked || ! dismissable)
        return;

    // The card's left and top edges belong to it, its right and bottom ones not.
    if (dialogArea.contains (e.getPosition().toFloat()))
        return;

    dismiss();
}
