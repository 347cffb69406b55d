#pragma once

#include <juce_core/juce_core.h>

// The application's own update framework, as the application sees it: a
// shared updater that checks a feed and reports to a delegate. What the
// updater does on this platform is its implementation's business.
class UpdateFrameworkDelegate
{
public:
    virtual ~UpdateFrameworkDelegate() = default;

    // Questions the updater asks before acting.
    virtual bool mayCheckForUpdates() = 0;
    virtual bool shouldAskPermissionToCheckAutomatically() = 0;
    virtual bool shouldShowAlertForScheduledUpdate() = 0;

    // Reports. Any thread.
    virtual void foundValidUpdate (const juce::String& version) = 0;
    virtual void abortedWithError (const juce::String& description) = 0;
    virtual void foundNoUpdate() = 0;
    virtual void willDownloadUpdate() = 0;
    virtual void didDownloadUpdate() = 0;
    virtual void failedToDownloadUpdate (const juce::String& description) = 0;
    virtual void willShowModalAlert() = 0;
    virtual void willExtractUpdate() = 0;
    virtual void didExtractUpdate() = 0;
    virtual void willInstallUpdate() = 0;
    virtual void readyToInstallOnQuit() = 0;
};

class UpdateFramework
{
public:
    virtual ~UpdateFramework() = default;

    // Not owned; nullptr for none.
    virtual void setDelegate (UpdateFrameworkDelegate* delegate) = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setFeedUrl (const juce::String& url) = 0;
    virtual void resetUpdateCycle() = 0;
    virtual void checkForUpdatesInBackground() = 0;
    virtual void checkForUpdatesOnUserRequest() = 0;

    // The process's shared updater, nullptr until one is set. Not owned:
    // whoever sets it clears it before it goes.
    static UpdateFramework* getSharedUpdater();
    static void setSharedUpdater (UpdateFramework* updater);
};
