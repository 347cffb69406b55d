#include "app/LinuxUpdateFramework.h"
#include "foundation/SignalStack.h"
#include "app/AppConstants.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/DebugLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    struct DefaultUpdater : juce::DeletedAtShutdown
    {
        DefaultUpdater() : updater (AppConstants::ApplicationVersion) {}

        ~DefaultUpdater() override
        {
            if (UpdateFramework::getSharedUpdater() == &updater)
                UpdateFramework::setSharedUpdater (nullptr);
        }

        LinuxUpdateFramework updater;
    };
}

UpdateFramework& LinuxUpdateFramework::getSharedOrDefault()
{
    if (auto* shared = UpdateFramework::getSharedUpdater())
        return *shared;

    // Message thread only, like every set-up of the updater.
    auto* made = new DefaultUpdater();
    UpdateFramework::setSharedUpdater (&made->updater);
    return made->updater;
}

LinuxUpdateFramework::LinuxUpdateFramework (const juce::String& version)
    : juce::Thread ("UpdateCheck"), currentVersion (version)
{
}

LinuxUpdateFramework::~LinuxUpdateFramework()
{
    stopThread (15000);
}

void LinuxUpdateFramework::setDelegate (UpdateFrameworkDelegate* newDelegate)
{
    delegate = newDelegate;
}

bool LinuxUpdateFramework::automaticallyChecksForUpdates() const
{
    return automaticChecks;
}

void LinuxUpdateFramework::setAutomaticallyChecksForUpdates (bool shouldCheck)
{
    automaticChecks = shouldCheck;
}

void LinuxUpdateFramework::setFeedUrl (const juce::String& url)
{
    const std::lock_guard<std::mutex> l (lock);
    feedUrl = url;
}

void LinuxUpdateFramework::checkForUpdatesInBackground()
{
    if (auto* d = delegate.load())
        if (! d->mayCheckForUpdates())
            return;

    request (false);
}

void LinuxUpdateFramework::checkForUpdatesOnUserRequest()
{
    request (true);
}

void LinuxUpdateFramework::request (bool byUser)
{
    {
        const std::lock_guard<std::mutex> l (lock);
        (byUser ? pendingUser : pendingBackground) = true;
    }

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
    else
        notify();
}

void LinuxUpdateFramework::run()
{
    SignalStack::ensureForThisThread();

    while (! threadShouldExit())
    {
        bool user = false, background = false;
        {
            const std::lock_guard<std::mutex> l (lock);
            std::swap (user, pendingUser);
            std::swap (background, pendingBackground);
        }

        if (user || background)
            report (checkNow(), user);
        else
            wait (-1);
    }
}

void LinuxUpdateFramework::report (const Outcome& outcome, bool byUser)
{
    auto* d = delegate.load();

    if (outcome.failed)
    {
        DebugLog ("UpdateCheck", "Update check failed: " + outcome.error);
        if (d != nullptr)
            d->abortedWithError (outcome.error);
    }
    else if (outcome.newer)
    {
        DebugLog ("UpdateCheck", "Version " + outcome.newestVersion + " is available");
        if (d != nullptr)
            d->foundValidUpdate (outcome.newestVersion);
    }
    else if (d != nullptr)
    {
        d->foundNoUpdate();
    }

    // The user always hears the answer; a scheduled check speaks only of a
    // new version, and only when the delegate wants it shown.
    const bool show = byUser || (outcome.newer && d != nullptr && d->shouldShowAlertForScheduledUpdate());

    if (! show)
        return;

    juce::WeakReference<LinuxUpdateFramework> self (this);

    juce::MessageManager::callAsync ([self, outcome]
    {
        auto* updater = self.get();
        if (updater == nullptr)
            return;

        if (auto* d = updater->delegate.load())
            d->willShowModalAlert();

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (outcome.failed ? juce::MessageBoxIconType::WarningIcon
                                                                        : juce::MessageBoxIconType::InfoIcon)
                                          .withTitle (alertTitle (outcome))
                                          .withMessage (alertMessage (outcome, updater->currentVersion))
                                          .withButton ("OK"),
                                      nullptr);
    });
}

juce::String LinuxUpdateFramework::alertTitle (const Outcome& outcome)
{
    if (outcome.failed)
        return "Update Check Failed";

    return outcome.newer ? "Update Available" : "No Update Available";
}

juce::String LinuxUpdateFramework::alertMessage (const Outcome& outcome, const juce::String& current)
{
    if (outcome.failed)
        return "The update information could not be read: " + outcome.error;

    if (outcome.newer)
        return AppConstants::ApplicationName + " " + outcome.newestVersion + " is available. You have version "
             + current + ".";

    return AppConstants::ApplicationName + " " + current + " is the newest version.";
}

LinuxUpdateFramework::Outcome LinuxUpdateFramework::checkNow() const
{
    Outcome outcome;

    juce::String url;
    {
        const std::lock_guard<std::mutex> l (lock);
        url = feedUrl;
    }

    if (url.isEmpty())
    {
        outcome.failed = true;
        outcome.error = "no update host is set";
        return outcome;
    }

    // The firmware feed's reader and version order: one feed format for both.
    const auto feed = FirmwareUpdaterService::readFeed (juce::URL (url), "application update feed");

    if (feed.status != FirmwareUpdaterService::FeedRead::read)
    {
        outcome.failed = true;
        outcome.error = feed.status == FirmwareUpdaterService::FeedRead::notAFeed
                            ? "the answer from " + url + " is not a feed"
                            : "no answer from " + url;
        return outcome;
    }

    if (! feed.updates.isEmpty())
        outcome.newestVersion = feed.updates.getFirst()->version;

    outcome.newer = FirmwareUpdaterService::isNewerVersion (currentVersion, outcome.newestVersion);
    return outcome;
}
