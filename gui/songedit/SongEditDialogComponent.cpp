#include "gui/songedit/SongEditDialogComponent.h"

#include "content/MusicalNotes.h"
#include "content/TuningEntry.h"
#include "device/MivuMode.h"
#include "foundation/CoverImageHelper.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/songedit/SongNameLengthRestriction.h"
#include "gui/widgets/MivuColors.h"
#include "gui/widgets/MivuFonts.h"
#include "songs/SongLibrary.h"

namespace
{
    constexpr float minimumTempo = 40.0f;
    constexpr float maximumTempo = 208.0f;
}

SongEditDialogComponent::SongEditDialogComponent (juce::ValueTree songTree, const juce::String& initialName,
                                                  juce::ValueTree tuningLibraryTree, std::function<bool()> canSaveFn,
                                                  ValidateFunction validateFn, ConfirmFunction confirmFn,
                                                  StoreFunction storeFn, Continuation dismissedFn)
    : DialogBase (true),
      canSave (std::move (canSaveFn)),
      validateSong (std::move (validateFn)),
      storeSong (std::move (storeFn)),
      confirmOverwrite (std::move (confirmFn)),
      onDismissed (std::move (dismissedFn))
{
    song.wrap (songTree);
    tuningLibrary.wrap (tuningLibraryTree);

    const auto fieldFont = MivuGUI::MivuFonts::bodyFont().withHeight (17.0f);
    for (auto* field : { &nameField, &artistField, &tagField, static_cast<MivuGUI::MivuEditor*> (&tempoField), &descriptionField })
    {
        addAndMakeVisible (*field);
        field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::textColourId, TempoEditor::enabledTextColor);
        field->setBorder (juce::BorderSize<int> (1));
        if (field != &tempoField)
        {
            field->setFont (fieldFont);
            // The single line sits in the middle of its 36 px row.
            field->setIndents (8, 8);
        }
    }

    addAndMakeVisible (coverTile);
    coverTile.onClick = [this] { openCoverGrid(); };
    coverTile.image = CoverImageHelper::getCoverImage (songTree);
    coverTile.repaint();

    saveButton.setButtonText ("SAVE TO BROWSER");
    addAndMakeVisible (saveButton);
    saveButton.onClick = [this] { saveButtonHandler(); };

    nameField.setInputFilter (new SongNameLengthRestriction(), true);

    const auto& tree = song.getValueTree();
    // A longer name (the device's) shows as the library will keep it.
    nameField.setText (SongLibrary::cutToName (initialName.isNotEmpty() ? initialName
                                                                        : ValueTreeWrapper::readValue<juce::String> (tree, SongEntry::NamePropertyId)),
                       false);
    artistField.setText (ValueTreeWrapper::readValue<juce::String> (tree, SongEntry::ArtistPropertyId), false);
    tagField.setText (ValueTreeWrapper::readValue<juce::String> (tree, SongEntry::TagListPropertyId), false);

    tempoField.setInputRestrictions (3, "0123456789");
    showTempo (ValueTreeWrapper::readValue<float> (tree, SongEntry::TempoPropertyId));
    tempoField.onReturnKey = [this] { commitTempo(); };
    tempoField.onFocusLost = [this] { commitTempo(); };

    descriptionField.setMultiLine (true, true);
    descriptionField.setReturnKeyStartsNewLine (true);
    descriptionField.setText (ValueTreeWrapper::readValue<juce::String> (tree, SongEntry::DescriptionPropertyId), false);

    addAndMakeVisible (keyBox);
    const auto& notes = MusicalNotes::getNotes();
    for (int i = 0; i < notes.size(); ++i)
        keyBox.addItem (notes[i], i + 1);
    keyBox.onChange = [this] { updateTuning(); };
    const auto tuning = songTuning();
    keyBox.setText (MusicalNotes::getNoteWithoutEnharmonic (TuningEntry::getKey (tuning)), juce::dontSendNotification);

    addAndMakeVisible (scaleButton);
    scaleButton.setClickingTogglesState (true);
    scaleButton.setToggleState (TuningEntry::getScaleIndex (tuning) == 0, juce::dontSendNotification);
    scaleButton.onClick = [this] { updateTuning(); };

    song.onTempoChange = [this] (float tempo)
    {
        const float clamped = juce::jlimit (minimumTempo, maximumTempo, tempo);
        showTempo (clamped);
        // A tempo in range is unchanged and so not written again.
        song.setValue<float> (clamped, SongEntry::TempoPropertyId, true);
    };
    song.startListening();

    saveButton.setEnabled (! canSave || canSave());
    startTimer (125);
}

SongEditDialogComponent::~SongEditDialogComponent()
{
    stopTimer();
    // The focused tempo field loses its focus while the children go.
    tempoField.onFocusLost = nullptr;
    tempoField.onReturnKey = nullptr;
    song.onTempoChange = nullptr;
}

juce::ValueTree SongEditDialogComponent::songTuning() const
{
    return song.getValueTree().getChildWithName (TuningEntry::TuningId);
}

juce::String SongEditDialogComponent::selectedKey() const
{
    return MusicalNotes::getNoteWithoutEnharmonic (keyBox.getText());
}

void SongEditDialogComponent::timerCallback()
{
    saveButton.setEnabled (! canSave || canSave());
}

void SongEditDialogComponent::showTempo (float tempo)
{
    tempoField.setText (juce::String ((int) juce::jlimit (minimumTempo, maximumTempo, tempo)), false);
    tempoField.centerText();
}

void SongEditDialogComponent::commitTempo()
{
    // The focus loss of a field in a closed flow is posted and arrives late.
    if (flowEnded)
        return;

    const float tempo = juce::jlimit (minimumTempo, maximumTempo, tempoField.getText().getFloatValue());
    showTempo (tempo);
    song.setValue<float> (tempo, SongEntry::TempoPropertyId, true);
}

void SongEditDialogComponent::updateTuning()
{
    SongLibrary::updateSongTuning (song, scaleButton.getToggleState() ? 0 : 1, selectedKey(),
                                   tuningLibrary.getValueTree());
}

void SongEditDialogComponent::openCoverGrid()
{
    auto* grid = coverTile.openDefaultImageDialog();
    addAndMakeVisible (grid);
    grid->setAlwaysOnTop (true);
    resized();
}

void SongEditDialogComponent::endFlow()
{
    flowEnded = true;
    storeSong = nullptr;
    confirmOverwrite = nullptr;
    validateSong = nullptr;
    stopTimer();
    saveButton.setEnabled (false);

    showTempo (ValueTreeWrapper::readValue<float> (song.getValueTree(), SongEntry::TempoPropertyId));

    if (messageCard != nullptr)
        messageCard->setVisible (false);

    if (auto* grid = coverTile.defaultImageDialog.get())
        grid->setVisible (false);

    setVisible (false);
}

void SongEditDialogComponent::onDialogDismissed()
{
    if (auto run = onDismissed)
        run();
}

void SongEditDialogComponent::saveButtonHandler()
{
    // A tempo typed just before the click is still uncommitted: the field
    // reports its focus loss only after the click has been handled.
    commitTempo();

    SongEntry edited;
    edited.init ({}, true);

    edited.setName (nameField.getText());
    edited.setValue<float> (tempoField.getText().getFloatValue(), SongEntry::TempoPropertyId, true);
    edited.setTagList (tagField.getText());
    edited.setDescription (descriptionField.getText());
    edited.setArtist (artistField.getText());
    edited.setCoverImage (coverTile.image);

    TuningEntry tuning;
    tuning.wrap (edited.getValueTree());
    tuning.setKey (selectedKey());
    const auto scale = tuningLibrary.getTuningEntry (TuningLibrary::TonalCategoryString,
                                                     scaleButton.getToggleState() ? "Major" : "Natural Minor");
    if (scale.isValid())
    {
        tuning.setName (ValueTreeWrapper::readValue<juce::String> (scale, TuningEntry::NamePropertyId));
        tuning.setScaleIntervals (ValueTreeWrapper::readValue<juce::String> (scale, TuningEntry::IntervalsPropertyId));
    }

    for (const auto& mode : MivuMode::modeData)
        if (mode.id != MivuMode::mixer)
            edited.setPresetName (mode.name, song.getPresetName (mode.name));

    const auto editedTree = edited.getValueTree();
    const auto currentName = ValueTreeWrapper::readValue<juce::String> (song.getValueTree(), SongEntry::NamePropertyId);
    const auto [error, message] = validateSong ? validateSong (editedTree, currentName)
                                               : std::pair<bool, juce::String> { false, {} };

    if (flowEnded)
        return;

    if (error)
    {
        auto card = std::make_unique<TextDialog> (message);
        messageCard = card.get();
        DialogHost::showFrom (*this, std::move (card));
        return;
    }

    auto proceed = [safeThis = juce::Component::SafePointer<SongEditDialogComponent> (this), editedTree]
    {
        if (safeThis == nullptr || safeThis->flowEnded)
            return;

        auto store = safeThis->storeSong;
        if (store)
            store (safeThis->song.getValueTree(), editedTree);

        if (safeThis != nullptr)
            safeThis->dismiss();
    };

    if (confirmOverwrite)
        confirmOverwrite (ValueTreeWrapper::readValue<juce::String> (editedTree, SongEntry::NamePropertyId), proceed, [] {});
    else
        proceed();
}

void SongEditDialogComponent::resizeDialog (juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int R = formFieldHeight, G = formRowGap;

    const int x0 = (int) (x + 25.0f);
    const int y0 = (int) (y + 0.2f * h);
    const int column = (int) (0.3f * w);
    nameField.setBounds (x0, y0, column, R);
    artistField.setBounds (x0, y0 + R + G, column, R);
    tagField.setBounds (x0, y0 + 2 * (R + G), column, R);

    const int x1 = (int) (x + 25.0f + 0.3f * w + 15.0f);
    const int tempoWidth = (int) (0.15f * w);
    tempoField.setBounds (x1, y0, tempoWidth, R);
    tempoField.centerText();

    const int scaleWidth = (int) (0.33f * (float) tempoWidth);
    scaleButton.setBounds (x1 + tempoWidth - scaleWidth, y0 + R + G, scaleWidth, R);
    keyBox.setBounds (x1, y0 + R + G, tempoWidth - scaleWidth < 15 ? 0 : tempoWidth - scaleWidth - 15, R);

    const int side = (int) juce::jmin (0.3f * h, (float) (y0 + 2 * R + G) - (y + 0.2f * h));
    coverTile.setBounds (x1 + tempoWidth + 15, y0, side, side);

    const int d = x1 + tempoWidth + side + 30;
    descriptionField.setBounds (d, y0, (int) (x + w - 15.0f - (float) d), (int) (0.25f * h));

    const auto& buttonFont = saveButton.font;
    const int buttonWidth = juce::jmax (0, (int) (buttonFont.getStringWidthFloat (saveButton.getButtonText())
                                                  + 2.0f * (float) saveButton.textMargin));
    saveButton.setBounds (leftButtonSlot.getX() + (int) (-0.5f * (float) buttonWidth), leftButtonSlot.getY(),
                          buttonWidth, leftButtonSlot.getHeight());

    if (auto* grid = coverTile.defaultImageDialog.get())
    {
        const auto card = area.toNearestInt().reduced (2);
        grid->setBounds (card.getX(), card.getY(), juce::jmax (0, card.getWidth()), juce::jmax (0, card.getHeight()));
    }
}

void SongEditDialogComponent::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    g.setFont (MivuGUI::MivuFonts::bodyFontBold().withHeight (17.0f));
    g.setColour (MivuColors::AppBlue.withAlpha ((juce::uint8) 0xd9));

    const juce::Component* labelled[] = { &nameField, &artistField, &tagField, &tempoField, &keyBox, &coverTile, &descriptionField };
    for (int i = 0; i < paramNames.size(); ++i)
    {
        const auto c = labelled[i]->getBounds();
        g.drawText (paramNames[i], juce::Rectangle<int> (c.getX() + 5, c.getY() - 17 - 4, c.getWidth(), 17),
                    juce::Justification::centredLeft, true);
    }
}
