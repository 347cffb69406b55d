#include "app/AppUpdater.h"
#include "app/AppUpdaterDelegate.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Keeps the calls it gets, in order.
    struct RecordingUpdateFramework : UpdateFramework
    {
        void setDelegate (UpdateFrameworkDelegate* d) override
        {
            delegate = d;
            calls.push_back (d != nullptr ? "setDelegate" : "setDelegate(null)");
        }

        bool automaticallyChecksForUpdates() const override
        {
            calls.push_back ("automaticallyChecksForUpdates");
            return automatic;
        }

        void setFeedUrl (const juce::String& url) override { calls.push_back ("setFeedUrl " + url); }
        void resetUpdateCycle() override { calls.push_back ("resetUpdateCycle"); }
        void checkForUpdatesInBackground() override { calls.push_back ("checkForUpdatesInBackground"); }
        void checkForUpdatesOnUserRequest() override { calls.push_back ("checkForUpdatesOnUserRequest"); }

        bool automatic = false;
        UpdateFrameworkDelegate* delegate = nullptr;
        mutable std::vector<juce::String> calls;
    };

    using Calls = std::vector<juce::String>;
}

TEST (AppUpdater, SetUpStartsABackgroundCheckOnlyWhileAutomaticChecksAreOn)
{
    struct Case { bool automatic; Calls expected; };
    const Case cases[] = {
        { false, { "setDelegate", "automaticallyChecksForUpdates", "setFeedUrl https://host/updates/appcast_beta.xml" } },
        { true, { "setDelegate", "automaticallyChecksForUpdates", "setFeedUrl https://host/updates/appcast_beta.xml",
                  "resetUpdateCycle", "checkForUpdatesInBackground" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.automatic ? "automatic checks on" : "automatic checks off");
        RecordingUpdateFramework framework;
        framework.automatic = c.automatic;
        AppUpdater updater;

        updater.configure (framework, "https://host/updates/appcast_beta.xml");

        EXPECT_EQ (framework.calls, c.expected);
        EXPECT_EQ (framework.delegate, &AppUpdaterDelegate::getInstance());
        EXPECT_TRUE (updater.isInitialised);
        EXPECT_EQ (updater.backgroundCheckStarted, c.automatic);
        EXPECT_EQ (updater.automaticChecks, c.automatic);
        EXPECT_EQ (updater.feedUrl, "https://host/updates/appcast_beta.xml");
    }
}

TEST (AppUpdater, ASecondSetUpWithANewFeedRestartsTheCycle)
{
    RecordingUpdateFramework framework;
    framework.automatic = true;
    AppUpdater updater;
    updater.configure (framework, "https://host/a.xml");

    struct Case { const char* url; Calls expected; };
    const Case cases[] = {
        { "https://host/a.xml", { "setDelegate", "automaticallyChecksForUpdates", "setFeedUrl https://host/a.xml",
                                  "resetUpdateCycle", "checkForUpdatesInBackground" } },
        { "https://host/b.xml", { "setDelegate", "automaticallyChecksForUpdates", "setFeedUrl https://host/b.xml",
                                  "resetUpdateCycle", "checkForUpdatesInBackground",
                                  "resetUpdateCycle", "checkForUpdatesInBackground" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        framework.calls.clear();
        updater.configure (framework, c.url);
        EXPECT_EQ (framework.calls, c.expected);
    }
}

TEST (AppUpdater, UserRequestReachesTheUpdaterOnlyAfterSetUp)
{
    RecordingUpdateFramework framework;
    AppUpdater updater;

    updater.checkOnUserRequest (framework);
    EXPECT_TRUE (framework.calls.empty());

    updater.configure (framework, "https://host/updates/appcast_beta.xml");
    framework.calls.clear();
    updater.checkOnUserRequest (framework);
    EXPECT_EQ (framework.calls, Calls { "checkForUpdatesOnUserRequest" });
}

TEST (AppUpdater, DelegateAnswersYesAndReportsThroughTheLogCallback)
{
    auto& delegate = AppUpdaterDelegate::getInstance();
    EXPECT_TRUE (delegate.mayCheckForUpdates());
    EXPECT_TRUE (delegate.shouldAskPermissionToCheckAutomatically());
    EXPECT_TRUE (delegate.shouldShowAlertForScheduledUpdate());

    std::vector<std::pair<juce::String, int>> messages;
    AppUpdater::getInstance().setLogCallback ([&] (const juce::String& text, AppUpdater::LogLevel level)
                                              { messages.push_back ({ text, (int) level }); });

    delegate.foundValidUpdate ("0.16.0");
    delegate.abortedWithError ("The feed could not be read");
    delegate.foundNoUpdate();
    delegate.failedToDownloadUpdate ("ignored");
    delegate.readyToInstallOnQuit();

    const std::vector<std::pair<juce::String, int>> expected {
        { "A new update has been found", 0 },
        { "Automatic update failed: The feed could not be read", 1 },
    };
    EXPECT_EQ (messages, expected);

    // After the set-up the messages are dropped.
    RecordingUpdateFramework framework;
    AppUpdater::getInstance().configure (framework, "https://host/updates/appcast_beta.xml");
    delegate.abortedWithError ("dropped");
    EXPECT_EQ (messages.size(), 2u);
}

TEST (AppUpdater, WithoutAnUpdaterGivenTheSharedOneIsUsed)
{
    RecordingUpdateFramework framework;
    UpdateFramework::setSharedUpdater (&framework);

    AppUpdater updater;
    updater.checkOnUserRequest();
    EXPECT_TRUE (framework.calls.empty());

    updater.configure ("https://host/updates/appcast_beta.xml");
    updater.checkOnUserRequest();
    EXPECT_EQ (framework.calls, (Calls { "setDelegate", "automaticallyChecksForUpdates",
                                         "setFeedUrl https://host/updates/appcast_beta.xml",
                                         "checkForUpdatesOnUserRequest" }));

    UpdateFramework::setSharedUpdater (nullptr);
}
