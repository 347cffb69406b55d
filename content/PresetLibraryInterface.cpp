#include "content/PresetLibraryInterface.h"

#include "content/PresetLibrary.h"
#include "foundation/DebugLog.h"

#include <utility>

PresetLibraryInterface::PresetLibraryInterface() = default;
PresetLibraryInterface::~PresetLibraryInterface() = default;

void PresetLibraryInterface::init (juce::ValueTree, juce::ValueTree runtimeRoot)
{
    bind (runtimeRoot);
    listenNow();
}

void PresetLibraryInterface::initIdle (juce::ValueTree, juce::ValueTree runtimeRoot)
{
    runtimeTree = runtimeRoot;
}

void PresetLibraryInterface::listenNow()
{
    if (listening)
        return;

    if (! bound)
        bind (runtimeTree);

    listening = true;
    runtimeProperties.startListening();
    mivuProperties.startListening();
}

void PresetLibraryInterface::bind (juce::ValueTree runtimeRoot)
{
    bound = true;
    runtimeProperties.wrap (runtimeRoot);
    mivuProperties.wrap (runtimeRoot);
    runtimeTree = runtimeRoot;

    runtimeProperties.onSystemRequestedQuit = [this]
    {
        if (busy)
            runtimeProperties.setValue<int> (RuntimeProperties::QuitStateStay,
                                             RuntimeProperties::PreferredQuitStatePropertyId, false);
    };

    mivuProperties.onLoadPresetComplete = [this]
    {
        if (busy)
            onLoadCutShort = nullptr;
        finish (onLoadComplete);
    };
    mivuProperties.onPresetPullComplete = [this] { finish (onPresetPullComplete); };

    mivuProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        if (busy && status != MivuProperties::connected)
            endBusyWithoutDevice (status, true);
    };
}

void PresetLibraryInterface::loadPreset (MivuMode::ModeId mode, juce::ValueTree preset,
                                         std::function<void()> onStarted, std::function<void()> onComplete,
                                         std::function<void()> onCutShort)
{
    listenNow();
    onLoadStarted = std::move (onStarted);
    onLoadComplete = std::move (onComplete);
    onLoadCutShort = std::move (onCutShort);

    if (onLoadStarted)
        onLoadStarted();

    busy = true;
    PresetLibrary::loadPreset (mode, preset, runtimeTree);

    // Without a device nobody answers the completion marker. One that went
    // during the load has ended it already.
    const auto status = (MivuProperties::ConnectionStatus) ValueTreeWrapper::readValue<int> (
        mivuProperties.getValueTree(), MivuProperties::ConnectionStatusPropertyId);

    if (busy && status != MivuProperties::connected)
        endBusyWithoutDevice (status, false);
}

void PresetLibraryInterface::finish (const std::function<void()>& continuation)
{
    // Every tile hears every completion: only a busy one acts on it.
    if (! busy)
        return;

    busy = false;
    if (continuation)
        continuation();
}

void PresetLibraryInterface::endBusyWithoutDevice (MivuProperties::ConnectionStatus status, bool wentAway)
{
    // Taken once: the dropped marker that follows finds nothing to tell.
    auto cutShort = wentAway ? std::exchange (onLoadCutShort, nullptr) : nullptr;
    onLoadCutShort = nullptr;

    DebugLog ("PresetLibraryInterface",
              "Preset load ended without its completion: the device is not connected (status "
                  + juce::String ((int) status) + ")" + (cutShort ? "; the user is told the preset did not reach it" : ""));
    finish (onLoadComplete);

    if (cutShort)
        cutShort();
}
