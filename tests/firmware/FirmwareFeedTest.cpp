#include "firmware/CapsenseUpdaterUtility.h"
#include "platform/CloudHost.h"
#include "tests/firmware/ServiceRig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace firmwaretest;

namespace
{
    juce::StringArray versionsOf (FirmwareUpdaterService& service)
    {
        juce::StringArray versions;
        for (auto& update : service.getAvailableUpdates())
            versions.add (update.version);
        return versions;
    }

    // One pass with no request: only the feed is read.
    void readFeed (ServiceRig& rig)
    {
        rig.service->startThread();
        ASSERT_TRUE (rig.waitForPass());
    }

    void publishVersions (ServiceRig& rig, std::initializer_list<const char*> versions)
    {
        std::vector<ServiceRig::Item> items;
        for (auto* version : versions)
            items.push_back ({ version, textBlock (version) });
        rig.publishFeed (items);
    }
}

TEST (FirmwareFeed, ItemsAreReadAndSortedNewestFirstWithinTheirPartCount)
{
    struct Case
    {
        const char* name;
        std::initializer_list<const char*> feed;
        juce::StringArray sorted;
    };

    const Case cases[] = {
        { "numeric, not text, order", { "0.15.9", "0.15.36", "0.16.0" }, { "0.16.0", "0.15.36", "0.15.9" } },
        { "already sorted", { "1.2.3", "1.2.2", "0.9.9" }, { "1.2.3", "1.2.2", "0.9.9" } },
        // Each part count is sorted within the places its versions hold, so
        // an item of another shape never keeps a newer version behind an
        // older one (found by fuzzing: "0.15.9" came first).
        { "mixed part counts", { "0.15.9", "2.0", "0.16.0", "0.15.36", "", "-.-.-" },
          { "0.16.0", "2.0", "0.15.36", "0.15.9", "", "-.-.-" } },
        { "an item without a version between", { "1.0.0", "", "2.0.0" }, { "2.0.0", "", "1.0.0" } },
        // Parts far past the int range compare without overflow.
        { "huge parts", { "1.1", "2147483647.1", "2147483646.1" }, { "2147483647.1", "2147483646.1", "1.1" } },
        { "mixed, same counts side by side", { "2.0", "3.1", "0.15.9", "0.16.0", "1.0" },
          { "3.1", "2.0", "0.16.0", "0.15.9", "1.0" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServiceRig rig;
        publishVersions (rig, c.feed);
        readFeed (rig);
        EXPECT_EQ (versionsOf (*rig.service), c.sorted);
        EXPECT_TRUE (rig.deviceRuntime.getValueTree()[MivuRuntimeProperties::FirmwareUpdateInfoDownloadedId]);
    }
}

TEST (FirmwareFeed, RecordsTakeTheirFieldsAndNamespacedAttributesAreNotRead)
{
    ServiceRig rig;
    const juce::String xml =
        "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
        "<ITEM><pubDate> 2023-02-01T10:00:00Z trailing words</pubDate><releaseNotesLink> https://example.com/n </releaseNotesLink>"
        "<enclosure version=\"0.16.0\" url=\"https://example.com/b.zip\" length=\"12345abc\" sha256=\"ab\"/>"
        "<enclosure version=\"9.9.9\"/></ITEM>"
        "<item><enclosure sparkle:version=\"0.17.0\" sparkle:url=\"https://example.com/c.zip\" length=\"7\"/></item>"
        "<item/>"
        "<other/>"
        "</channel></rss>";
    rig.server.setRoute (ServiceRig::feedPath, mivutest::LocalHttpServer::Response::text (200, xml));
    readFeed (rig);

    const auto updates = rig.service->getAvailableUpdates();
    ASSERT_EQ (updates.size(), 3);
    EXPECT_EQ (updates[0].version, "0.16.0");
    EXPECT_EQ (updates[0].url.toString (false), "https://example.com/b.zip");
    EXPECT_EQ (updates[0].length, 12345);
    EXPECT_EQ (updates[0].sha256, "ab");
    EXPECT_EQ (updates[0].releaseNotesLink.toString (false), "https://example.com/n");
    EXPECT_EQ (updates[0].pubDate, juce::Time::fromISO8601 ("2023-02-01T10:00:00Z"));
    EXPECT_EQ (updates[1].version, "");
    EXPECT_TRUE (updates[1].url.isEmpty());
    EXPECT_EQ (updates[1].length, 7);
    EXPECT_EQ (updates[2].version, "");
}

TEST (FirmwareFeed, UpdateAvailableOnlyForAnOlderVersionOfTheSameShape)
{
    ServiceRig rig;
    EXPECT_FALSE (rig.service->isUpdateAvailable ("0.15.13"));  // no feed yet

    publishVersions (rig, { "0.15.36", "0.15.13" });
    readFeed (rig);
    ASSERT_EQ (rig.service->getLatestVersion(), "0.15.36");

    const struct
    {
        const char* current;
        bool available;
    } cases[] = {
        { "0.15.13", true }, { "0.14.99", true }, { "0.15.36", false }, { "-.-.-", false }, { "", false },
        { "0.0.0", false }, { "0.15", false }, { "0.16.1", false }, { "0.15.37", false }, { "0.15.36.1", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (rig.service->isUpdateAvailable (c.current), c.available) << c.current;
        EXPECT_EQ (FirmwareUpdaterService::isNewerVersion (c.current, "0.15.36"), c.available) << c.current;
    }
}

TEST (FirmwareFeed, TheFeedReaderServesAnyFeedOfTheSameForm)
{
    const struct
    {
        const char* text;
        FirmwareUpdaterService::FeedRead::Status status;
        int items;
    } cases[] = {
        { "<rss><channel><item><enclosure version=\"1.0.1\"/></item><item><enclosure version=\"1.0.2\"/></item></channel></rss>",
          FirmwareUpdaterService::FeedRead::read, 2 },
        { "<rss/>", FirmwareUpdaterService::FeedRead::read, 0 },
        { "", FirmwareUpdaterService::FeedRead::notAFeed, 0 },
        { "<html><body>Sign in to the network", FirmwareUpdaterService::FeedRead::notAFeed, 0 },
        // Found by fuzzing: text the parser would run past, or loop on.
        { "<rss><channel><item><enclosure version=\"1.0.\xf0\"/></item></channel></rss>",
          FirmwareUpdaterService::FeedRead::notAFeed, 0 },
        { "<rss><channel><title>M<?x?>t</title><item/></channel></rss>", FirmwareUpdaterService::FeedRead::notAFeed, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto feed = FirmwareUpdaterService::parseFeed (juce::String::fromUTF8 (c.text, (int) std::strlen (c.text)));
        EXPECT_EQ (feed.status, c.status);
        EXPECT_EQ (feed.updates.size(), c.items);
    }
    EXPECT_EQ (FirmwareUpdaterService::parseFeed (cases[0].text).updates.getFirst()->version, "1.0.2");
    EXPECT_EQ (FirmwareUpdaterService::readFeed (juce::URL ("http://127.0.0.1:1/appcast_beta.xml")).status,
               FirmwareUpdaterService::FeedRead::noAnswer);
}

TEST (FirmwareFeed, AFeedThatDoesNotComeKeepsTheListAndSaysSoQuietly)
{
    ServiceRig rig;
    publishVersions (rig, { "0.16.0", "0.15.36" });
    readFeed (rig);
    ASSERT_EQ (versionsOf (*rig.service).size(), 2);

    struct Case
    {
        const char* name;
        std::function<void (ServiceRig&)> spoil;
        const char* error;  // empty: nothing reported
    };
    const Case cases[] = {
        { "404 page", [] (ServiceRig& r) { r.server.setRoute (ServiceRig::feedPath, mivutest::LocalHttpServer::Response::notFoundPage()); }, "" },
        { "captive portal page", [] (ServiceRig& r) {
              r.server.setRoute (ServiceRig::feedPath, mivutest::LocalHttpServer::Response::text (302, "<html>log in</html>"));
          }, "" },
        { "not XML", [] (ServiceRig& r) { r.server.setRoute (ServiceRig::feedPath, mivutest::LocalHttpServer::Response::text (200, "not xml at all")); },
          "Unable to download FW Update appcast file" },
        { "host unreachable", [] (ServiceRig& r) { r.service->setFeedUrl (juce::URL ("http://127.0.0.1:1/appcast_fw.xml")); }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.spoil (rig);
        const int linesBefore = rig.logTexts().size();
        readFeed (rig);

        EXPECT_EQ (versionsOf (*rig.service), (juce::StringArray { "0.16.0", "0.15.36" }));
        EXPECT_FALSE (rig.deviceRuntime.getValueTree()[MivuRuntimeProperties::FirmwareUpdateInfoDownloadedId]);
        auto texts = rig.logTexts();
        texts.removeRange (0, linesBefore);
        if (juce::String (c.error).isEmpty())
        {
            EXPECT_EQ (texts, juce::StringArray { "Downloading Update Info" });
        }
        else
        {
            EXPECT_TRUE (texts.contains (c.error)) << texts.joinIntoString ("\n");
        }
    }
}

TEST (FirmwareFeed, AToolArchiveListedInTheFeedIsFetchedAndUsed)
{
    ServiceRig rig;
    rig.service->setUtilityPath (FirmwareUpdaterService::capsense, {});
    CloudHost::ScopedOverride host (rig.server.urlFor ("/mivu"));

    const auto toolScript = rig.touch.executable.loadFileAsString();
    const auto archive = zipOf ({ { "mivu_capsense_bootloader", textBlock (toolScript) },
                                  { "StandInState.sh", textBlock (rig.touch.folder.getChildFile ("StandInState.sh").loadFileAsString()) } });
    const auto archivePath = FlashingToolArchives::capsense;
    rig.server.setRoute ("/mivu/UpdateUtilities/" + archivePath,
                         mivutest::LocalHttpServer::Response::bytes (archive.getData(), archive.getSize()));

    const auto bundle = ServiceRig::bundleOf ({ { "touch.cyacd", textBlock (":00\n") } });
    rig.publishFeed ({ { "0.16.0", bundle } },
                     "<utility path=\"" + archivePath + "\" sha256=\"" + sha256Of (archive) + "\"/>\n");

    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());

    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Successful") << rig.logTexts().joinIntoString ("\n");
    EXPECT_EQ (rig.server.countRequestsFor ("/mivu/UpdateUtilities/" + archivePath), 2);
    // The downloaded copy of the stand-in ran, keeping its state beside itself.
    const auto installed = rig.service->getUpdateUtilitiesFolder().getChildFile ("capsense");
    EXPECT_TRUE (installed.getChildFile ("argv.log").loadFileAsString().contains ("touch.cyacd"));
}

TEST (FirmwareFeed, ARedirectToAHostOutsideTheRuleIsNeverFollowed)
{
    ServiceRig rig;
    rig.service->setUtilityPath (FirmwareUpdaterService::capsense, {});
    CloudHost::ScopedOverride host (rig.server.urlFor ("/mivu"));
    mivutest::LocalHttpServer elsewhere ("127.0.0.2");
    mivutest::LogCapture debugLog;

    const auto archivePath = FlashingToolArchives::capsense;
    const auto archive = zipOf ({ { "mivu_capsense_bootloader", textBlock ("#!/bin/sh\n") } });
    const auto bundle = ServiceRig::bundleOf ({ { "touch.cyacd", textBlock (":00\n") } });

    struct Case
    {
        juce::String what;
        juce::String path;
        bool update;  // a pass that takes a bundle, rather than only the feed
    };
    const Case cases[] = {
        { "firmware bundle 0.16.0", "/bundles/Mivu_Fw_0.16.0.zip", true },
        { "flashing tool archive", "/mivu/UpdateUtilities/" + archivePath, true },
        { "firmware feed", ServiceRig::feedPath, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = elsewhere.urlFor (c.path);
        rig.publishFeed ({ { "0.16.0", bundle } },
                         "<utility path=\"" + archivePath + "\" sha256=\"" + sha256Of (archive) + "\"/>\n");
        rig.server.setRoute (c.path, mivutest::LocalHttpServer::Response::redirect (target));
        debugLog.clear();

        if (c.update)
            rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
        else
            rig.service->startThread();
        ASSERT_TRUE (rig.waitForPass());

        EXPECT_TRUE (debugLog.waitFor (c.what)) << debugLog.lines().joinIntoString ("\n");
        EXPECT_TRUE (debugLog.contains ("not fetched from \"" + target + "\" (a redirect target): refused"))
            << debugLog.lines().joinIntoString ("\n");
        EXPECT_NE (rig.statuses[rig.statuses.size() - 1], "Upload Successful");
    }

    EXPECT_TRUE (elsewhere.getRequests().empty());
}

TEST (FirmwareFeed, AFeedWithNoAnswerLeavesALineInTheDebugLog)
{
    mivutest::LogCapture debugLog;
    const juce::String address = "http://127.0.0.1:1/appcast_fw.xml";
    EXPECT_EQ (FirmwareUpdaterService::readFeed (juce::URL (address)).status, FirmwareUpdaterService::FeedRead::noAnswer);
    EXPECT_TRUE (debugLog.waitFor ("firmware feed not fetched from " + address + ": no answer"));

    EXPECT_EQ (FirmwareUpdaterService::readFeed (juce::URL ("http://192.0.2.10/appcast_beta.xml"), "application update feed").status,
               FirmwareUpdaterService::FeedRead::noAnswer);
    EXPECT_TRUE (debugLog.waitFor ("application update feed not fetched from \"http://192.0.2.10/appcast_beta.xml\": refused"));
}
