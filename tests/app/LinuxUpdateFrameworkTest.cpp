#include "app/LinuxUpdateFramework.h"
#include "platform/CloudHost.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace
{
    // Answers yes (or no) and keeps every report, from whichever thread.
    struct RecordingDelegate : UpdateFrameworkDelegate
    {
        bool mayCheckForUpdates() override { note ("mayCheck"); return mayCheck; }
        bool shouldAskPermissionToCheckAutomatically() override { return true; }
        bool shouldShowAlertForScheduledUpdate() override { note ("shouldShowAlert"); return false; }

        void foundValidUpdate (const juce::String& version) override { note ("found " + version); }
        void abortedWithError (const juce::String& description) override { note ("aborted " + description); }
        void foundNoUpdate() override { note ("none"); }
        void willDownloadUpdate() override { note ("download"); }
        void didDownloadUpdate() override { note ("download"); }
        void failedToDownloadUpdate (const juce::String&) override { note ("download"); }
        void willShowModalAlert() override { note ("alert"); }
        void willExtractUpdate() override { note ("extract"); }
        void didExtractUpdate() override { note ("extract"); }
        void willInstallUpdate() override { note ("install"); }
        void readyToInstallOnQuit() override { note ("install"); }

        void note (const juce::String& what)
        {
            const std::lock_guard<std::mutex> l (mutex);
            reports.push_back (what);
        }

        // The reports that end a check.
        std::vector<juce::String> outcomes()
        {
            const std::lock_guard<std::mutex> l (mutex);
            std::vector<juce::String> found;
            for (auto& r : reports)
                if (r.startsWith ("found") || r.startsWith ("aborted") || r == "none")
                    found.push_back (r);
            return found;
        }

        std::vector<juce::String> all()
        {
            const std::lock_guard<std::mutex> l (mutex);
            return reports;
        }

        bool mayCheck = true;
        std::mutex mutex;
        std::vector<juce::String> reports;
    };

    juce::String feedWith (std::initializer_list<const char*> versions)
    {
        juce::String items;
        for (auto* v : versions)
            items << "<item><title>Mivu " << v << "</title><pubDate>2026-11-02T10:00:00Z</pubDate>"
                  << "<enclosure url=\"https://example.invalid/Mivu-" << v << ".tar.gz\" version=\"" << v
                  << "\" length=\"10\" sha256=\"00\"/></item>";

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Mivu</title>"
             + items + "</channel></rss>";
    }
}

TEST (LinuxUpdateFramework, BackgroundCheckReadsOnlyTheFeedAndTellsTheDelegate)
{
    mivutest::LocalHttpServer server;
    CloudHost::ScopedOverride host (server.getBaseUrl());
    const auto feedPath = "/" + CloudHost::appUpdateFeedPath;

    struct Case
    {
        const char* what;
        mivutest::LocalHttpServer::Response response;
        juce::String expected;
    };

    const Case cases[] = {
        { "a newer version among older ones",
          mivutest::LocalHttpServer::Response::text (200, feedWith ({ "0.15.9", "0.16.0", "0.15.36" }), "application/xml"),
          "found 0.16.0" },
        { "numeric, not text, order", mivutest::LocalHttpServer::Response::text (200, feedWith ({ "0.15.100", "0.15.36" })),
          "found 0.15.100" },
        { "only this version", mivutest::LocalHttpServer::Response::text (200, feedWith ({ "0.15.36" })), "none" },
        { "only older versions", mivutest::LocalHttpServer::Response::text (200, feedWith ({ "0.15.13", "0.14.2" })), "none" },
        { "an empty feed", mivutest::LocalHttpServer::Response::text (200, feedWith ({})), "none" },
        { "a 404 page", mivutest::LocalHttpServer::Response::notFoundPage(), "aborted" },
        { "not XML", mivutest::LocalHttpServer::Response::text (200, "no feed here"), "aborted" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        server.setRoute (feedPath, c.response);
        server.clearRequestLog();

        RecordingDelegate delegate;
        LinuxUpdateFramework updater ("0.15.36");
        updater.setDelegate (&delegate);
        updater.setFeedUrl (CloudHost::getAppUpdateFeedUrl());

        updater.checkForUpdatesInBackground();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! delegate.outcomes().empty(); }, 20000));
        mivutest::pumpFor (50);

        ASSERT_EQ (delegate.outcomes().size(), 1u);
        EXPECT_TRUE (delegate.outcomes()[0].startsWith (c.expected)) << delegate.outcomes()[0];

        // Nothing is downloaded, extracted or installed, whatever the feed says.
        for (auto& report : delegate.all())
        {
            EXPECT_NE (report, "download");
            EXPECT_NE (report, "extract");
            EXPECT_NE (report, "install");
        }

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].method, "GET");
        EXPECT_EQ (requests[0].path, feedPath);
    }
}

TEST (LinuxUpdateFramework, WithoutAHostOrPermissionNothingIsFetched)
{
    mivutest::LocalHttpServer server;

    {
        // No host set: the feed address is empty.
        CloudHost::ScopedOverride noHost ({});
        RecordingDelegate delegate;
        LinuxUpdateFramework updater ("0.15.36");
        updater.setDelegate (&delegate);
        updater.setFeedUrl (CloudHost::getAppUpdateFeedUrl());
        updater.checkForUpdatesInBackground();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! delegate.outcomes().empty(); }, 10000));
        EXPECT_TRUE (delegate.outcomes()[0].startsWith ("aborted "));
    }

    {
        CloudHost::ScopedOverride host (server.getBaseUrl());
        RecordingDelegate delegate;
        delegate.mayCheck = false;
        LinuxUpdateFramework updater ("0.15.36");
        updater.setDelegate (&delegate);
        updater.setFeedUrl (CloudHost::getAppUpdateFeedUrl());
        updater.checkForUpdatesInBackground();
        mivutest::pumpFor (300);
        EXPECT_TRUE (delegate.outcomes().empty());
    }

    EXPECT_TRUE (server.getRequests().empty());

    // Its own setting is off until it is turned on.
    LinuxUpdateFramework updater ("0.15.36");
    EXPECT_FALSE (updater.automaticallyChecksForUpdates());
    updater.setAutomaticallyChecksForUpdates (true);
    EXPECT_TRUE (updater.automaticallyChecksForUpdates());
}

TEST (LinuxUpdateFramework, AnUpdaterDestroyedWhileItsFeedTricklesGoesAtOnce)
{
    // 200 bytes every 50 ms without a length: never a stall, never an end.
    mivutest::LocalHttpServer server;
    CloudHost::ScopedOverride host (server.getBaseUrl());
    const auto feedPath = "/" + CloudHost::appUpdateFeedPath;
    auto trickle = mivutest::LocalHttpServer::Response::text (200, juce::String().paddedRight ('x', 200), "application/xml");
    trickle.framing = mivutest::LocalHttpServer::BodyFraming::closeDelimited;
    trickle.endless = true;
    trickle.trickleBytes = 200;
    trickle.trickleIntervalMs = 50;
    server.setRoute (feedPath, trickle);

    RecordingDelegate delegate;
    auto updater = std::make_unique<LinuxUpdateFramework> ("0.15.36");
    updater->setDelegate (&delegate);
    updater->setFeedUrl (CloudHost::getAppUpdateFeedUrl());
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return server.countRequestsFor (feedPath) == 1 && server.getBodyBytesSent() >= 600; },
                                      10000));

    // A hang guard: its thread's stop reaches the read at once.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    updater.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << "the updater took long to go";
}
