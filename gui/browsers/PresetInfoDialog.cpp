#include "gui/browsers/PresetInfoDialog.h"

#include "content/PresetList.h"
#include "gui/browsers/InfoCardDrawing.h"
#include "gui/widgets/MivuColors.h"

PresetInfoDialog::PresetInfoDialog (juce::ValueTree preset, juce::ValueTree runtimeRoot, std::function<void()> load)
{
    secondaryButton.setVisible (false);
    addAndMakeVisible (description);

    description.editor.setFont (bodyTextFont);
    description.editor.setColour (juce::TextEditor::textColourId, bodyColour);
    description.editor.setColour (juce::TextEditor::backgroundColourId, MivuColors::InfoDialogBackground);
    description.editor.setColour (juce::TextEditor::outlineColourId, MivuColors::InfoDialogBackground);
    description.editor.setColour (juce::TextEditor::focusedOutlineColourId, MivuColors::InfoDialogBackground);

    onLoad = std::move (load);

    presetEntry.wrap (preset);
    deviceProperties.wrap (runtimeRoot);
    deviceProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        setLoadEnabled (status == MivuProperties::connected);
    };
    deviceProperties.startListening();

    description.editor.setText (preset.getProperty (PresetEntry::DescriptionPropertyId).toString(), false);

    setLoadEnabled (ValueTreeWrapper::readValue<int> (deviceProperties.getValueTree(), MivuProperties::ConnectionStatusPropertyId)
                    == (int) MivuProperties::connected);

    // Its file may go while the card is open; then there is nothing to load.
    goneMessage = goneText;
    isEntryStillListed = [preset]
    {
        const auto list = preset.getParent();
        return list.hasType (PresetList::PresetListId) && list.getParent().isValid();
    };
}

PresetInfoDialog::~PresetInfoDialog() = default;

void PresetInfoDialog::resizeDialog (juce::Rectangle<float> area)
{
    InfoDialogBase::resizeDialog (area);

    loadButton.setCentrePosition ((int) (area.getX() + 0.5f * area.getWidth()), loadButton.getBounds().getCentreY());

    const int top = upperTextLine.y, bottom = lowerTextLine.y;
    description.setBounds (upperTextLine.x, top, upperTextLine.width, bottom - top - 15);
    description.resized();
}

void PresetInfoDialog::paintDialog (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto preset = presetEntry.getValueTree();

    g.setColour (titleColour);
    g.setFont (titleFont);
    g.drawText (preset.getProperty (PresetEntry::NamePropertyId).toString().toUpperCase(), titleArea,
                juce::Justification::centred, true);

    InfoCardDrawing::drawCover (g, presetEntry.getCoverImage(), defaultCoverImage, coverArea, MivuColors::InfoDialogBackground);

    InfoCardDrawing::drawTags (g, preset.getProperty (PresetEntry::TagListPropertyId).toString(), tagFont,
                               upperTextLine.x, lowerTextLine.y, upperTextLine.width, bodyColour);
}
