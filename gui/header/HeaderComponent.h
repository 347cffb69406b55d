#pragma once

#include "content/TuningEntry.h"
#include "content/TuningLibrary.h"
#include "device/MivuProperties.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/UiProperties.h"
#include "gui/header/ConnectionButton.h"
#include "gui/header/HeaderSongComponent.h"
#include "gui/header/LookAndFeel_MetronomeButton.h"
#include "gui/header/SettingsButton.h"
#include "gui/header/TransportComponent.h"
#include "gui/songedit/KeyComboBox.h"
#include "gui/songedit/MajorMinorButton.h"
#include "gui/songedit/TempoEditor.h"
#include "songs/SongEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The bar across the top of the main window: transport, key, scale, tempo
// and metronome on the left, the song in the middle, the connection and
// settings buttons on the right. It keeps nothing of its own: it shows what
// the trees hold and writes what the user changes back into them.
class HeaderComponent : public juce::Component
{
public:
    static constexpr float minimumTempo = 40.0f;
    static constexpr float maximumTempo = 208.0f;

    HeaderComponent();
    ~HeaderComponent() override;

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // A tempo the device can take: within 40..208, and 40 for anything that
    // is not a finite number.
    static float limitTempo (double tempo);

    MivuProperties deviceProperties;
    MivuAppProperties appProperties;
    UiProperties uiProperties;
    TuningEntry songTuning;
    SongEntry editBufferSong;
    TuningLibrary tunings;
    HeaderSongComponent songArea;
    SettingsButton settingsButton;
    ConnectionButton connectionButton;
    TransportComponent transport;
    KeyComboBox keyBox { false };
    MajorMinorButton majorMinorButton { false };
    TempoEditor tempoField { false };
    juce::DrawableButton metronomeButton { "metronomeButton", juce::DrawableButton::ImageFitted };
    LookAndFeel_MetronomeButton metronomeLook;

private:
    void showTempo (float tempo);
    void commitTempo();
    void updateTuning();
    void openConnectionDialog();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};
