#pragma once

#include "platform/UpdateFramework.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

// The application's side of its own update check: sets the shared updater
// up at start and forwards the user's requests to it once that is done.
class AppUpdater
{
public:
    enum LogLevel : int
    {
        info = 0,
        error = 1
    };

    // The process's instance, created on first use.
    static AppUpdater& getInstance();

    AppUpdater() = default;

    // The start-up set-up with the application feed's address: the shared
    // AppUpdaterDelegate, the feed, and a background check while the
    // updater's automatic checks are on. Message thread.
    void configure (UpdateFramework& updater, const juce::String& newFeedUrl);

    // The settings footer's request; nothing before configure().
    void checkOnUserRequest (UpdateFramework& updater);

    // The same with the shared updater (this platform's own when none is set).
    void configure (const juce::String& newFeedUrl);
    void checkOnUserRequest();

    // Where the delegate's messages go. Any thread.
    void setLogCallback (std::function<void (const juce::String&, LogLevel)> callback);
    void log (const juce::String& message, LogLevel level);

    bool isInitialised = false;
    bool backgroundCheckStarted = false;
    bool automaticChecks = false;
    juce::String feedUrl;

private:
    std::mutex callbackLock;
    std::function<void (const juce::String&, LogLevel)> logCallback;

    JUCE_DECLARE_NON_COPYABLE (AppUpdater)
};
