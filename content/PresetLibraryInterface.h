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

    void loadPreset (MivuMode::ModeId mode, juce::ValueTree preset,
                     std::function<void()> onStarted, std::function<void()> onComplete);

    bool isBusy() const noexcept { return busy; }

    RuntimeProperties runtimeProperties;
    MivuProperties mivuProperties;
    juce::ValueTree runtimeTree;
    bool busy = false;

    std::function<void()> onPresetPullComplete;
    std::function<void()> onLoadStarted;
    std::function<void()> onLoadComplete;

private:
    void bind (juce::ValueTree runtimeRoot);
    void listenNow();
    bool bound = false, listening = false;

    void finish (const std::function<void()>& continuation);
    void endBusyWithoutDevice (MivuProperties::ConnectionStatus status);

    JUCE_DECLARE_NON_COPYABLE (PresetLibraryInterface)
};
