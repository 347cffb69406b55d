#pragma once

#include "platform/UpdateFramework.h"

// Answers the update framework for the application. Keeps no state: the two
// reports that matter go to AppUpdater's log callback.
class AppUpdaterDelegate : public UpdateFrameworkDelegate
{
public:
    // The one shared instance, created on first use from any thread.
    static AppUpdaterDelegate& getInstance();

    bool mayCheckForUpdates() override { return true; }
    bool shouldAskPermissionToCheckAutomatically() override { return true; }
    bool shouldShowAlertForScheduledUpdate() override { return true; }

    void foundValidUpdate (const juce::String& version) override;
    void abortedWithError (const juce::String& description) override;

    void foundNoUpdate() override {}
    void willDownloadUpdate() override {}
    void didDownloadUpdate() override {}
    void failedToDownloadUpdate (const juce::String&) override {}
    void willShowModalAlert() override {}
    void willExtractUpdate() override {}
    void didExtractUpdate() override {}
    void willInstallUpdate() override {}
    void readyToInstallOnQuit() override {}
};
