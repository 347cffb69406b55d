#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <functional>

// The "Runtime" root: never saved. Carries the data folder and version, the
// layout name, the quit handshake and the triggers that turn system and
// window events into tree events. Device, library and UI trees hang below.
class RuntimeProperties : public ValueTreeWrapper
{
public:
    enum QuitState : int
    {
        QuitStateStay = 0,
        QuitStateQuit = 1
    };

    inline static const juce::Identifier RuntimePropertiesId { "Runtime" };

    inline static const juce::Identifier AppDataPathPropertyId { "appDataPath" };
    inline static const juce::Identifier AppVersionPropertyId { "appVersion" };
    inline static const juce::Identifier LayoutPropertyId { "layout" };
    inline static const juce::Identifier QuitStatePropertyId { "quitState" };
    inline static const juce::Identifier PreferredQuitStatePropertyId { "preferredQuitState" };
    // Bool, absent until then: set for good when the desktop closes the
    // application (SIGTERM, SIGHUP), so no component asks the user anything.
    inline static const juce::Identifier QuitWithoutPromptsPropertyId { "quitWithoutPrompts" };
    inline static const juce::Identifier AppSuspendedId { "appSuspended" };
    inline static const juce::Identifier AppResumedId { "appResumed" };
    inline static const juce::Identifier MinimiseButtonPressedId { "minimisedButtonPressed" };
    inline static const juce::Identifier MaximiseButtonPressedId { "maximiseButtonPressed" };
    inline static const juce::Identifier SystemRequestedQuitId { "systemRequestedQuit" };
    inline static const juce::Identifier WindowMovedId { "windowMoved" };

    inline static const juce::String LayoutUnknown { "unknown" };
    inline static const juce::String LayoutFullscreen { "fullscreen" };
    inline static const juce::String LayoutPortrait { "portrait" };
    inline static const juce::String LayoutLandscape { "landscape" };

    RuntimeProperties();
    ~RuntimeProperties() override;

    // Each flips its trigger with this wrapper left out, so every other
    // wrapper of the tree hears the event and the caller does not.
    void triggerAppSuspended();
    void triggerAppResumed();
    void triggerMinimiseButtonPressed();
    void triggerMaximiseButtonPressed();
    void triggerSystemRequestedQuit();
    void triggerWindowMoved();

    std::function<void (juce::String)> onLayoutChange;
    std::function<void (QuitState)> onQuitStateChange;
    std::function<void()> onAppSuspended;
    std::function<void()> onAppResumed;
    std::function<void()> onMinimiseButtonPressed;
    std::function<void()> onMaximiseButtonPressed;
    std::function<void()> onSystemRequestedQuit;
    std::function<void()> onWindowMoved;

protected:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE (RuntimeProperties)
};
