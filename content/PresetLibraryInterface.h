#pragma once

#include "device/MivuMode.h"
#include "device/MivuProperties.h"
#include "foundation/RuntimeProperties.h"

#include <functional>

// What a preset tile starts a load through: it marks itself busy, runs the
// tile's start and completion actions and vetoes quitting while the load is
// still being sent. A device that goes away during the load (or was not
// there) ends the busy state too, so neither the tile nor quitting hangs on
// a completion that can no longer come.
class PresetLibraryInterface
{
public:
    PresetLibraryInterface();
    ~PresetLibraryInterface();

    // Binds to the trees under the run-time root; the first tree is unused.
    void init (juce::ValueTree tree, juce::ValueTree runtimeRoot);

    // As init, for an interface that may never be used (each preset tile has
    // one): it binds to and listens to the device and run-time trees only
    // from its first load on, so a thousand idle tiles cost those trees
    // nothing and cost little to build.
    void initIdle (juce::ValueTree tree, juce::ValueTree runtimeRoot);

    // `onCutShort`, when given, runs once after `onComplete` when the device
    // went away while the preset was being sent.
    void loadPreset (MivuMode::ModeId mode, juce::ValueTree preset,
                     std::function<void()> onStarted, std::function<void()> onComplete,
                     std::function<void()> onCutShort = {});

    inline static const juce::String loadCutShortMessage { "The preset did not reach the Mivu: it was disconnected." };

    bool isBusy() const noexcept { return busy; }

    RuntimeProperties runtimeProperties;
    MivuProperties mivuProperties;
    juce::ValueTree runtimeTree;
    bool busy = false;

    std::function<void()> onPresetPullComplete;
    std::function<void()> onLoadStarted;
    std::function<void()> onLoadComplete;
    std::function<void()> onLoadCutShort;

private:
    void bind (juce::ValueTree runtimeRoot);
    void listenNow();
    bool bound = false, listening = false;

    void finish (const std::function<void()>& continuation);
    // `wentAway`: the device was there when the load began.
    void endBusyWithoutDevice (MivuProperties::ConnectionStatus status, bool wentAway);

    JUCE_DECLARE_NON_COPYABLE (PresetLibraryInterface)
};
