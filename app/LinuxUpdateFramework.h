#pragma once

#include "platform/UpdateFramework.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

// The update framework on this platform. It only checks: it reads the
// application feed, compares its newest version with this build's and
// tells the delegate; asked by the user, it shows the answer in an alert.
// It never downloads or installs anything.
class LinuxUpdateFramework : public UpdateFramework,
                             private juce::Thread
{
public:
    explicit LinuxUpdateFramework (const juce::String& currentVersion);
    ~LinuxUpdateFramework() override;

    // The shared updater; when none is set, this platform's own, made for
    // this build's version, set as the shared one and deleted with JUCE's
    // shut-down objects.
    static UpdateFramework& getSharedOrDefault();

    void setDelegate (UpdateFrameworkDelegate* delegate) override;
    bool automaticallyChecksForUpdates() const override;
    void setFeedUrl (const juce::String& url) override;

    // Checks are never scheduled here, so there is no cycle to restart.
    void resetUpdateCycle() override {}

    void checkForUpdatesInBackground() override;
    void checkForUpdatesOnUserRequest() override;

    // Off unless the user turns it on.
    void setAutomaticallyChecksForUpdates (bool shouldCheck);

    // What a check found, as the alert states it.
    struct Outcome
    {
        bool failed = false;
        juce::String error;
        juce::String newestVersion;
        bool newer = false;
    };

    // One check of the feed, on the calling thread.
    Outcome checkNow() const;

    // The alert's title and text for an outcome.
    static juce::String alertTitle (const Outcome& outcome);
    static juce::String alertMessage (const Outcome& outcome, const juce::String& currentVersion);

private:
    void run() override;
    void request (bool byUser);
    void report (const Outcome& outcome, bool byUser);

    const juce::String currentVersion;

    mutable std::mutex lock;
    juce::String feedUrl;
    bool pendingBackground = false;
    bool pendingUser = false;

    std::atomic<UpdateFrameworkDelegate*> delegate { nullptr };
    std::atomic<bool> automaticChecks { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LinuxUpdateFramework)
    JUCE_DECLARE_NON_COPYABLE (LinuxUpdateFramework)
};
