#include "gui/browsers/SongInfoDialog.h"

#include "BinaryData.h"
#include "content/MusicalNotes.h"
#include "content/TuningEntry.h"
#include "foundation/CoverImageHelper.h"
#include "gui/browsers/InfoCardDrawing.h"
#include "songs/SongLibrary.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"

#include <cstdio>

SongInfoDialog::SongInfoDialog (DialogType type) : dialogType (type)
{
    if (loadButton.getButtonText() != sendButtonText)
        loadButton.setButtonText (sendButtonText);
}

SongInfoDialog::~SongInfoDialog() = default;

void SongInfoDialog::init (juce::ValueTree song, juce::ValueTree, juce::ValueTree runtimeRoot,
                           std::function<void()> send, std::function<void()> second)
{
    sendAction = std::move (send);
    secondaryButton.onClick = std::move (second);

    // The base hides the card before this runs, so the overlay the action
    // shows is not covered by it.
    onLoad = [this]
    {
        if (auto action = sendAction)
            action();
    };

    songEntry.wrap (song);

    // A tile's song may leave the library while its card is open; the new
    // song's provisional record was never in it.
    if (dialogType == fromSongTile)
    {
        goneMessage = goneText;
        isEntryStillListed = [song] { return song.getParent().hasType (SongLibrary::SongLibraryId); };
    }

    editBufferInterface.wrap (runtimeRoot);
    editBufferInterface.onEditBufferModifiedChange = [this] (bool isModified)
    {
        modified = isModified;
        resized();
        repaint();
    };
    editBufferInterface.startListening();

    mivuProperties.wrap (runtimeRoot);
    mivuProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status) { followConnection (status); };
    mivuProperties.startListening();

    overwriteWarningIcon = juce::Drawable::createFromImageData (BinaryData::overwriteWarning_svg,
                                                                (size_t) BinaryData::overwriteWarning_svgSize);

    modified = editBufferInterface.isEditBufferModified();
    resized();
    repaint();

    followConnection (ValueTreeWrapper::readValue<int> (mivuProperties.getValueTree(),
                                                        MivuProperties::ConnectionStatusPropertyId));

    setUpTextView (tagView, song.getProperty (SongEntry::TagListPropertyId).toString());
    setUpTextView (descriptionView, song.getProperty (SongEntry::DescriptionPropertyId).toString());
}

void SongInfoDialog::followConnection (int status)
{
    setLoadEnabled (status == MivuProperties::connected);
}

void SongInfoDialog::setUpTextView (DragScrollableText& view, const juce::String& text)
{
    addAndMakeVisible (view);
    auto& editor = view.editor;
    editor.setFont (MivuGUI::MivuFonts::bodyFont().withHeight (bodyTextHeight));
    editor.setColour (juce::TextEditor::textColourId, bodyColour);
    editor.setColour (juce::TextEditor::backgroundColourId, MivuColors::InfoDialogBackground);
    editor.setColour (juce::TextEditor::outlineColourId, MivuColors::InfoDialogBackground);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, MivuColors::InfoDialogBackground);
    editor.setBorder (juce::BorderSize<int> (0));
    view.resized();
    // Set after the font and colours: the editor applies them to text it is given.
    editor.setText (text, false);
    view.resized();
}

void SongInfoDialog::resizeDialog (juce::Rectangle<float> area)
{
    InfoDialogBase::resizeDialog (area);

    coverArea.translate (0.0f, 10.0f);
    for (size_t i = 0; i < 4; ++i)
        detailCells[i].translate (0.0f, 10.0f);

    const int buttonWidth = loadButton.font.getStringWidth (loadButton.getButtonText()) + 2 * loadButton.textMargin;
    loadButton.setBounds (rightButtonSlot.getX() - buttonWidth / 4, rightButtonSlot.getY(),
                          buttonWidth, rightButtonSlot.getHeight());

    warningArea = { loadButton.getX() - 160, loadButton.getY(), 150, loadButton.getHeight() };

    tagView.setBounds ((int) coverArea.getX(), (int) coverArea.getBottom(), upperTextLine.width, 34);

    const int columnLeft = upperTextLine.x;
    descriptionView.setBounds (columnLeft, (int) coverArea.getY(),
                               (int) detailCells[0].getX() - columnLeft - 15, (int) coverArea.getHeight());

    tagView.resized();
    descriptionView.resized();
}

void SongInfoDialog::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto song = songEntry.getValueTree();

    g.setColour (titleColour);
    g.setFont (titleFont);
    g.drawText (song.getProperty (SongEntry::NamePropertyId).toString().toUpperCase(), titleArea,
                juce::Justification::centred, true);

    g.setColour (bodyColour);
    g.setFont (subtitleFont);
    g.drawText (song.getProperty (SongEntry::ArtistPropertyId).toString().toUpperCase(), subtitleArea,
                juce::Justification::centred, true);

    InfoCardDrawing::drawCover (g, CoverImageHelper::getCoverImage (song), defaultCoverImage, coverArea,
                                MivuColors::InfoDialogBackground);

    const auto drawRow = [&] (size_t row, const juce::String& label, const juce::String& value)
    {
        g.setColour (bodyColour);
        g.setFont (detailLabelFont);
        g.drawText (label, detailCells[2 * row], juce::Justification::centredLeft, false);
        // Drawn whole: a value wider than its cell ("D#/Eb Major") is set smaller.
        const auto cell = detailCells[2 * row + 1];
        g.setColour (titleColour);
        g.setFont (fittingFont (value, detailValueFont, cell.getWidth()));
        g.drawText (value, cell, juce::Justification::centredLeft, false);
    };

    drawRow (0, "TEMPO", tempoText (ValueTreeWrapper::readValue<float> (song, SongEntry::TempoPropertyId)));
    drawRow (1, "KEY", keyText (song));

    if (modified && overwriteWarningIcon != nullptr)
        overwriteWarningIcon->drawWithin (g, warningArea.toFloat(),
                                          juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
}

juce::String SongInfoDialog::tempoText (float tempo)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", (double) tempo);
    return text;
}

juce::String SongInfoDialog::keyText (juce::ValueTree song)
{
    const auto tuning = song.getChildWithName (TuningEntry::TuningId);
    const int index = MusicalNotes::getNote (TuningEntry::getKey (tuning));
    const auto& names = MusicalNotes::getNotesWithEnharmonics();
    const juce::String note = juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
    return note + (TuningEntry::getScaleIndex (tuning) == 0 ? " Major" : " Minor");
}

juce::Font SongInfoDialog::fittingFont (const juce::String& text, juce::Font font, float width)
{
    const float fullHeight = font.getHeight();
    const float textWidth = font.getStringWidthFloat (text);

    if (textWidth <= width || textWidth <= 0.0f)
        return font;

    // Width follows height: one step to the size that fits, then down to
    // the first that does, for the rounding of glyph advances.
    auto fitted = font.withHeight (juce::jmax (minimumValueHeight, fullHeight * width / textWidth));
    while (fitted.getHeight() > minimumValueHeight && fitted.getStringWidthFloat (text) > width)
        fitted = fitted.withHeight (juce::jmax (minimumValueHeight, fitted.getHeight() - 0.25f));

    return fitted;
}
