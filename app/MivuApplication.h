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
    void loopEnding() override;

    // The card's text before the names of what could not be saved.
    inline static const juce::String unsavedAtQuitMessage { "These could not be saved and are lost when Mivu quits: " };

protected:
    // Entries that could not be saved are named to the user once before the
    // application quits, whichever way the quit was agreed; the quit goes on
    // when the card is closed.
    bool quitMayGoAhead() override;

public:
    // A later start on the same data folder: the window comes forward.
    void anotherInstanceStarted (const juce::String& commandLine) override;

    // What appInit's last step does with a saved "GUI" rectangle: used when
    // it lies within `area` (edges included).
    static bool fitsWithin (juce::Rectangle<int> saved, juce::Rectangle<int> area);

private:
    void importTunings();
    void extractFactoryContent();
    void openMainWindow();
    void applyWindowGeometry();

    // A text card over the main window; kept until the window is there.
    void showLibraryMessage (const juce::String& message);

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
    juce::StringArray pendingLibraryMessages;
    bool unsavedToldAtQuit = false;

    JUCE_DECLARE_NON_COPYABLE (MivuApplication)
};
