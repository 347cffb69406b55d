#include "gui/dialogs/SongSyncDialog.h"

#include "BinaryData.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

SongSyncDialog::SongSyncDialog (juce::ValueTree uiTree, std::function<void (bool)> choice)
    : DialogBase (true),
      picture (juce::Drawable::createFromImageData (BinaryData::SyncSongImage_svg, (size_t) BinaryData::SyncSongImage_svgSize)),
      onChoice (std::move (choice))
{
    discardButton.setButtonText ("DISCARD SONG");
    saveButton.setButtonText ("SAVE TO APP");
    addAndMakeVisible (discardButton);
    addAndMakeVisible (saveButton);
    discardButton.onClick = [this] { choose (false); };
    saveButton.onClick = [this] { choose (true); };

    uiProperties.wrap (uiTree);
}

SongSyncDialog::~SongSyncDialog() = default;

void SongSyncDialog::choose (bool save)
{
    setVisible (false);

    // The caller may open the next dialog, and the host delete this one.
    if (auto callback = onChoice)
        callback (save);
}

void SongSyncDialog::resizeDialog (juce::Rectangle<float> area)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth();

    // One row, 60 % of the card wide and centred, 6 pixels between the buttons.
    const int rowWidth = (int) (0.6f * W);
    const int rowLeft = (int) (X + 0.5f * W) - rowWidth / 2;
    const int discardWidth = juce::jmin (rowWidth, (int) ((float) rowWidth * 0.5f - 6.0f));
    const int gap = juce::jmin (rowWidth - discardWidth, 6);
    discardButton.setBounds (rowLeft, leftButtonSlot.getY(), discardWidth, leftButtonSlot.getHeight());
    saveButton.setBounds (rowLeft + discardWidth + gap, leftButtonSlot.getY(), rowWidth - discardWidth - gap, leftButtonSlot.getHeight());

    titleArea = { X, Y + titleTop * area.getHeight(), W, textHeight };
    bodyArea = { X, titleArea.getBottom() + 13.0f, W, textHeight };

    const float buttonTop = (float) discardButton.getY();
    pictureArea = { X + 5.0f, bodyArea.getBottom() + 5.0f,
                    juce::jmax (0.0f, W - 10.0f), juce::jmax (0.0f, buttonTop - bodyArea.getBottom() - 10.0f) };
}

void SongSyncDialog::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    g.setFont (MivuGUI::MivuFonts::bodyFont().withPointHeight (textHeight));
    g.drawText (titleText, titleArea, juce::Justification::centred, true);
    g.drawText (bodyText, bodyArea, juce::Justification::centred, true);

    if (picture != nullptr && pictureArea.getWidth() > 2.0f && pictureArea.getHeight() > 2.0f)
        picture->drawWithin (g, pictureArea, juce::RectanglePlacement::centred, 1.0f);
}

SongSaveDialog::SongSaveDialog (juce::ValueTree uiTree, std::function<void (bool)> choice)
    : SongSyncDialog (uiTree, std::move (choice))
{
    picture.reset();
    titleText = "Those are some great loops!";
    bodyText = "Would you like to save them to this song?";
    titleTop = 0.25f;
    discardButton.setButtonText ("DISCARD");
    saveButton.setButtonText ("SAVE");
}

ModalSongSaveDialog::ModalSongSaveDialog (juce::ValueTree uiTree, std::function<void (bool)> choice)
    : SongSaveDialog (uiTree, std::move (choice))
{
    titleTop = 0.15f;
}

void ModalSongSaveDialog::paint (juce::Graphics& g)
{
    g.fillAll (MivuColors::InfoDialogBackground);
    paintDialog (g, dialogArea);
}
