#include "gui/header/HeaderComponent.h"

#include "BinaryData.h"
#include "content/MusicalNotes.h"
#include "gui/dialogs/ConnectionOptionsDialog.h"
#include "gui/main/MainComponent.h"
#include "gui/widgets/MivuColors.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongLibrary.h"

#include <cmath>

namespace
{
    std::unique_ptr<juce::Drawable> svg (const char* data, int size)
    {
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }

    bool metronomeShowsOn (int mode)
    {
        return mode == 1 || mode == 2;
    }

    // A control of width w and height h centred on its slice; one wider than
    // the slice overhangs it equally on both sides.
    void placeCentred (juce::Component& c, juce::Rectangle<int> slice, int w, int h)
    {
        c.setBounds (slice.getX() + (slice.getWidth() - w) / 2, slice.getY() + (slice.getHeight() - h) / 2, w, h);
    }
}

HeaderComponent::HeaderComponent()
{
    setName ("HeaderComponent");
    setOpaque (true);

    addAndMakeVisible (transport);

    addAndMakeVisible (keyBox);
    const auto& notes = MusicalNotes::getNotes();
    for (int i = 0; i < notes.size(); ++i)
        keyBox.addItem (notes[i], i + 1);
    keyBox.setSelectedId (1, juce::dontSendNotification);
    keyBox.setEnabled (false);

    addAndMakeVisible (majorMinorButton);
    majorMinorButton.setClickingTogglesState (true);
    majorMinorButton.setToggleState (true, juce::dontSendNotification);
    majorMinorButton.setEnabled (false);

    addAndMakeVisible (tempoField);
    tempoField.applyColourToAllText (TempoEditor::disabledTextColor, true);
    tempoField.setEnabled (false);

    addAndMakeVisible (metronomeButton);
    metronomeButton.setLookAndFeel (&metronomeLook);
    const auto off = svg (BinaryData::HeaderMetronomeOff_svg, BinaryData::HeaderMetronomeOff_svgSize);
    const auto on = svg (BinaryData::HeaderMetronomeOn_svg, BinaryData::HeaderMetronomeOn_svgSize);
    metronomeButton.setImages (off.get(), nullptr, nullptr, nullptr, on.get());
    metronomeButton.setClickingTogglesState (true);
    metronomeButton.setEdgeIndent (5);
    metronomeButton.setEnabled (false);

    addAndMakeVisible (songArea);
    songArea.setEnabled (false);

    addAndMakeVisible (connectionButton);
    connectionButton.onClick = [this] { openConnectionDialog(); };

    addAndMakeVisible (settingsButton);
    settingsButton.onClick = [this]
    {
        const bool shown = ValueTreeWrapper::readValue<bool> (uiProperties.getValueTree(), UiProperties::SettingsViewStatePropertyId);
        uiProperties.setValue<bool> (! shown, UiProperties::SettingsViewStatePropertyId, false);
    };
}

HeaderComponent::~HeaderComponent()
{
    metronomeButton.setLookAndFeel (nullptr);
}

float HeaderComponent::limitTempo (double tempo)
{
    if (! std::isfinite (tempo))
        return minimumTempo;

    return (float) juce::jlimit ((double) minimumTempo, (double) maximumTempo, tempo);
}

void HeaderComponent::init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot)
{
    appProperties.wrap (persistentRoot);
    uiProperties.wrap (runtimeRoot);
    tunings.wrap (runtimeRoot);

    editBufferSong.wrap (SongEditBufferManager::getEditBufferVT (runtimeRoot));
    editBufferSong.onTempoChange = [this] (float)
    {
        // Judged on the stored number: its float form could hide a NaN's
        // origin or round an in-range tempo, which must stay as it is.
        const auto stored = ValueTreeWrapper::readValue<double> (editBufferSong.getValueTree(), SongEntry::TempoPropertyId);
        const float limited = limitTempo (stored);
        showTempo (limited);

        if (! std::isfinite (stored) || stored < minimumTempo || stored > maximumTempo)
            editBufferSong.setValue<float> (limited, SongEntry::TempoPropertyId, true);
    };
    editBufferSong.startListening();

    songTuning.wrap (editBufferSong.getValueTree().getChildWithName (TuningEntry::TuningId));
    songTuning.onKeyChange = [this] (juce::String)
    {
        keyBox.setText (MusicalNotes::getNoteWithoutEnharmonic (songTuning.getKey()), juce::dontSendNotification);
    };
    songTuning.onNameChange = [this] (juce::String)
    {
        majorMinorButton.setToggleState (songTuning.getScaleIndex() == 0, juce::dontSendNotification);
    };
    songTuning.startListening();

    deviceProperties.wrap (runtimeRoot);
    deviceProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        const bool enabled = status == MivuProperties::connected;
        keyBox.setEnabled (enabled);
        majorMinorButton.setEnabled (enabled);
        tempoField.setEnabled (enabled);
        if (! enabled)
            showTempo (limitTempo (ValueTreeWrapper::readValue<double> (editBufferSong.getValueTree(), SongEntry::TempoPropertyId)));
        metronomeButton.setEnabled (enabled);
        tempoField.applyColourToAllText (enabled ? TempoEditor::enabledTextColor : TempoEditor::disabledTextColor, true);
        repaint();
    };
    deviceProperties.onMetronomeModeChange = [this] (e_metronome_mode mode)
    {
        metronomeButton.setToggleState (metronomeShowsOn (mode), juce::dontSendNotification);
    };
    deviceProperties.startListening();

    transport.init (persistentRoot, runtimeRoot);

    keyBox.onChange = [this] { updateTuning(); };
    majorMinorButton.onClick = [this] { updateTuning(); };
    tempoField.onReturnKey = [this] { commitTempo(); };
    tempoField.onFocusLost = [this] { commitTempo(); };
    metronomeButton.onClick = [this]
    {
        deviceProperties.setValue<int> (metronomeButton.getToggleState() ? METRONOME_MODE_ON : METRONOME_MODE_OFF,
                                        MivuProperties::MetronomeModePropertyId, false);
    };

    metronomeButton.setToggleState (metronomeShowsOn (ValueTreeWrapper::readValue<int> (deviceProperties.getValueTree(),
                                                                                        MivuProperties::MetronomeModePropertyId)),
                                    juce::dontSendNotification);

    songArea.init (persistentRoot, runtimeRoot);
    connectionButton.init (persistentRoot, runtimeRoot);
}

void HeaderComponent::showTempo (float tempo)
{
    tempoField.setText (juce::String ((int) tempo), true);
    tempoField.centerText();
}

void HeaderComponent::commitTempo()
{
    // The field reports its focus loss from a posted message, so a tempo
    // half typed when the device went arrives here with the field disabled:
    // it is dropped, and the field shows the buffer's tempo again.
    if (! tempoField.isEnabled())
    {
        showTempo (limitTempo (ValueTreeWrapper::readValue<double> (editBufferSong.getValueTree(), SongEntry::TempoPropertyId)));
        return;
    }

    // Empty or unreadable text reads as 0 and so becomes the lowest tempo.
    const float tempo = limitTempo (tempoField.getText().getDoubleValue());
    showTempo (tempo);
    editBufferSong.setValue<float> (tempo, SongEntry::TempoPropertyId, true);
}

void HeaderComponent::updateTuning()
{
    const auto key = MusicalNotes::getNoteWithoutEnharmonic (keyBox.getText());
    const juce::int8 scale = majorMinorButton.getToggleState() ? 0 : 1;
    SongLibrary::updateSongTuning (editBufferSong, scale, key, tunings.getValueTree());
}

void HeaderComponent::openConnectionDialog()
{
    if (auto* main = MainComponent::find (this))
        main->addDialog (new ConnectionOptionsDialog (appProperties.getValueTree(), uiProperties.getValueTree()));
}

void HeaderComponent::paint (juce::Graphics& g)
{
    g.fillAll (MivuColors::HeaderBackground);
}

void HeaderComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int g = (int) (0.1f * (float) h);
    const int b = (int) (0.6f * (float) h);

    auto area = getLocalBounds().withTrimmedLeft (12).withTrimmedRight (12);
    if (area.getWidth() < 0)
        area.setWidth (0);

    const int side = (int) (((float) w - juce::jmin (300.0f, 0.4f * (float) w)) * 0.5f);
    auto left = area.removeFromLeft (side);
    auto right = area.removeFromRight (side);

    const int songInset = (int) (0.15f * (float) h);
    songArea.setBounds (area.reduced (0, songInset));

    transport.setBounds (left.removeFromLeft ((int) ((float) g + 1.75f * (float) b)).withY (0).withHeight (juce::jmax (0, h)));
    left.removeFromLeft (g);

    const int keyWidth = (int) juce::jmax ((float) b, keyBox.laf.font.getStringWidthFloat ("MM"));
    placeCentred (keyBox, left.removeFromLeft (keyWidth), keyWidth, b);

    const auto& scaleFont = majorMinorButton.font;
    const int scaleWidth = (int) juce::jmax ((float) b, juce::jmax (scaleFont.getStringWidthFloat ("Maj"), scaleFont.getStringWidthFloat ("Min")) + 2.0f);
    placeCentred (majorMinorButton, left.removeFromLeft (scaleWidth), scaleWidth, b);

    left.removeFromLeft (g);

    const int tempoWidth = (int) juce::jmax ((float) b, tempoField.font.getStringWidthFloat ("11111"));
    placeCentred (tempoField, left.removeFromLeft (tempoWidth), tempoWidth, b);
    tempoField.centerText();

    const int metronomeWidth = (int) (0.7f * (float) b);
    placeCentred (metronomeButton, left.removeFromLeft (metronomeWidth), metronomeWidth, b);

    placeCentred (settingsButton, right.removeFromRight (b), b, b);
    right.removeFromRight (g);

    const int connectionWidth = (int) (1.1f * (float) b);
    placeCentred (connectionButton, right.removeFromRight (connectionWidth), connectionWidth, b);
}
