#include "app/AppUpdater.h"
#include "app/AppUpdaterDelegate.h"
#include "app/LinuxUpdateFramework.h"

AppUpdater& AppUpdater::getInstance()
{
    static AppUpdater instance;
    return instance;
}

void AppUpdater::configure (UpdateFramework& updater, const juce::String& newFeedUrl)
{
    updater.setDelegate (&AppUpdaterDelegate::getInstance());
    automaticChecks = updater.automaticallyChecksForUpdates();
    isInitialised = true;

    updater.setFeedUrl (newFeedUrl);

    // Only a later set-up in the same run can get here: a new feed starts
    // the cycle again.
    if (newFeedUrl != feedUrl && backgroundCheckStarted && automaticChecks)
    {
        updater.resetUpdateCycle();
        updater.checkForUpdatesInBackground();
    }

    feedUrl = newFeedUrl;

    // The delegate's messages are produced and dropped; the updater writes
    // its own failures to the log.
    setLogCallback ([] (const juce::String&, LogLevel) {});

    // Only while the user lets the updater check on its own.
    if (automaticChecks)
    {
        updater.resetUpdateCycle();
        updater.checkForUpdatesInBackground();
        backgroundCheckStarted = true;
    }
}

void AppUpdater::checkOnUserRequest (UpdateFramework& updater)
{
    if (isInitialised)
        updater.checkForUpdatesOnUserRequest();
}

void AppUpdater::configure (const juce::String& newFeedUrl)
{
    configure (LinuxUpdateFramework::getSharedOrDefault(), newFeedUrl);
}

void AppUpdater::checkOnUserRequest()
{
    // Before set-up not even the default updater is made.
    if (isInitialised)
        checkOnUserRequest (LinuxUpdateFramework::getSharedOrDefault());
}

void AppUpdater::setLogCallback (std::function<void (const juce::String&, LogLevel)> callback)
{
    const std::lock_guard<std::mutex> l (callbackLock);
    logCallback = std::move (callback);
}

void AppUpdater::log (const juce::String& message, LogLevel level)
{
    std::function<void (const juce::String&, LogLevel)> callback;
    {
        const std::lock_guard<std::mutex> l (callbackLock);
        callback = logCallback;
    }

    if (callback)
        callback (message, level);
}
