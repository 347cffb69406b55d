#pragma once

#include "app/QuorventApplication.h"
#include "app/QuorventMainWindow.h"
#include "content/LoopLibrary.h"
#include "content/PresetLibrary.h"
#include "content/PresetManager.h"
#include "content/TuningLibrary.h"
#include "engine/Mivu.h"
#include "foundation/MivuAppProperties.h"
#include "songs/SongEditBufferManager.h"
#include "songs/SongManager.h"

#include <memory>

// The product's application: owns the device engine, the libraries and
// their folder managers, the edit buffer and the main window. Members are
// built in declaration order and destroyed in reverse, so the window goes
// first and the engine only after everything that writes into its trees.
class MivuApplication : public QuorventApplication
{
public:
    MivuApplication();
    ~MivuApplication() override;

    void appInit (const juce::String& commandLine) override;
    void shutdown() override;

    // What appInit's last step does with a saved "GUI" rectangle: used when
    // it lies within `area` (edges included).
    static bool fitsWithin (juce::Rectangle<int> saved, juce::Rectangle<int> area);

private:
    void importTunings();
    void extractFactoryContent();
    void openMainWindow();
    void applyWindowGeometry();

    // Destroyed last: an engine check during its teardown may bring the
    // firmware service back after shutdown ended it; this ends it again
    // while the message manager still exists.
    struct FirmwareServiceEnd
    {
        ~FirmwareServiceEnd();
    } firmwareServiceEnd;

    MivuAppProperties appProperties;
    Mivu mivu;
    SongEditBufferManager songEditBufferManager;
    PresetLibrary presetLibrary;
    TuningLibrary tuningLibrary;
    LoopLibrary loopLibrary;
    SongManager songManager;
    PresetManager presetManager;
    std::unique_ptr<QuorventMainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE (MivuApplication)
};
