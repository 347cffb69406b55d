#include "foundation/RuntimeProperties.h"
#include "tests/firmware/ServiceRig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace firmwaretest;

namespace
{
    // The application's side of a quit, over the rig's run-time tree: a
    // request writes 1, fires the trigger with itself left out and reads
    // back what the listeners left; a quit they agreed to is put to the
    // service, which may hold it, as every "quitState" 1 is. A listener of
    // the test's own refuses when told to, as a busy transfer does.
    struct QuittingApplication : RuntimeProperties
    {
        explicit QuittingApplication (juce::ValueTree runtime)
        {
            wrap (runtime);
            onQuitStateChange = [this] (QuitState state)
            {
                if (state == QuitStateQuit && ! FirmwareUpdaterService::putOffAgreedQuit())
                    agreedAtMs = juce::Time::currentTimeMillis();
            };
            startListening();

            objector.wrap (runtime);
            objector.onSystemRequestedQuit = [this]
            {
                if (refuse)
                    objector.setValue<int> (QuitStateStay, PreferredQuitStatePropertyId, false);
            };
            objector.startListening();
        }

        // What the quit came to: 1 to quit now, 0 refused or put off.
        int requestQuit (bool refused = false, bool sessionEnds = false)
        {
            refuse = refused;
            setValue<bool> (sessionEnds, QuitWithoutPromptsPropertyId, false);
            setValue<int> (QuitStateQuit, PreferredQuitStatePropertyId, false);
            triggerSystemRequestedQuit();
            const int agreed = readValue<int> (getValueTree(), PreferredQuitStatePropertyId);
            return agreed == QuitStateQuit && FirmwareUpdaterService::putOffAgreedQuit() ? QuitStateStay : agreed;
        }

        RuntimeProperties objector;
        bool refuse = false;
        juce::int64 agreedAtMs = 0;
    };

    juce::StringArray logFileTexts (const ServiceRig& rig)
    {
        juce::StringArray texts;
        for (auto& line : juce::StringArray::fromLines (rig.logFile().loadFileAsString()))
            if (line.isNotEmpty())
                texts.add (line.fromFirstOccurrenceOf (" - ", false, false));
        return texts;
    }

    // Flashes "a_touch.cyacd" and "b_touch.cyacd" from `chosen` by hand, a
    // second each; true once the first one's tool runs.
    bool flashTwoTouchFiles (ServiceRig& rig, const TempFolder& chosen)
    {
        rig.touch.setState ("run-seconds", "1");
        const auto first = chosen / "a_touch.cyacd", second = chosen / "b_touch.cyacd";
        first.replaceWithText (":00\n");
        second.replaceWithText (":00\n");
        rig.service->updateFromFiles ({ first, second }, "/dev/ttyACM0");
        return mivutest::pumpUntil ([&] { return rig.touch.runs().size() == 1; }, 30000);
    }

    int count (const juce::StringArray& texts, const juce::String& text)
    {
        int n = 0;
        for (auto& t : texts)
            n += t == text ? 1 : 0;
        return n;
    }
}

TEST (FirmwareUpdateQuit, AQuitDuringAFlashWaitsForTheWholeUpdateOrAtTheSessionsEndForThatFileAlone)
{
    struct Case { const char* what; bool sessionEnds; int filesFlashed; const char* toldOnce; const char* last; };
    const Case cases[] = {
        { "the user's quit", false, 2, "Quit requested - finishing the update first", "Upload Successful" },
        { "the session's end", true, 1, "Quit requested - finishing a_touch.cyacd first", "Upload Failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ServiceRig rig;
        QuittingApplication app (rig.runtime);
        TempFolder chosen { "mivu-chosen" };
        ASSERT_TRUE (flashTwoTouchFiles (rig, chosen));
        EXPECT_EQ (app.requestQuit (false, c.sessionEnds), RuntimeProperties::QuitStateStay) << "put off while the tool runs";
        EXPECT_EQ (app.requestQuit (false, c.sessionEnds), RuntimeProperties::QuitStateStay) << "asked again, still put off";
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return app.agreedAtMs != 0; }, 30000));
        ASSERT_TRUE (rig.waitForPass());

        // The quit went on only once the last file's tool had ended.
        ASSERT_EQ (rig.touch.endTimesMs().size(), (size_t) c.filesFlashed);
        EXPECT_GE ((double) app.agreedAtMs + 1.0, rig.touch.endTimesMs().back());
        EXPECT_EQ (rig.touch.runs().size(), (size_t) c.filesFlashed);
        EXPECT_TRUE (rig.statuses.contains ("Finishing Upload Before Quit"));
        EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], c.last);

        const auto texts = logFileTexts (rig);
        EXPECT_EQ (count (texts, c.toldOnce), 1) << texts.joinIntoString ("\n");
        EXPECT_EQ (texts.contains ("Update stopped by quit - not flashed: b_touch.cyacd"), c.sessionEnds);
        EXPECT_EQ (texts[texts.size() - 1], c.last);
    }
}

TEST (FirmwareUpdateQuit, TheSessionsEndCuttingTheWaitForTheDeviceShortEndsTheLogWithWhatWasNotFlashed)
{
    ServiceRig rig;
    QuittingApplication app (rig.runtime);
    TempFolder chosen { "mivu-chosen" };
    ASSERT_TRUE (flashTwoTouchFiles (rig, chosen));
    EXPECT_EQ (app.requestQuit (false, true), RuntimeProperties::QuitStateStay);

    // The application ends the service once the file is done, before its
    // loop has heard that the device is back: the shut-down holds the loop.
    const auto hangGuard = juce::Time::getMillisecondCounter() + 60000;
    while (! rig.logTexts().contains ("Waiting for Mivu to restart") && juce::Time::getMillisecondCounter() < hangGuard)
        juce::Thread::sleep (5);
    ASSERT_TRUE (rig.logTexts().contains ("Waiting for Mivu to restart")) << "hang guard: the first file never ended";
    FirmwareUpdaterService::resetInstance();

    const auto texts = logFileTexts (rig);
    EXPECT_FALSE (texts.contains ("Unable to reconnect Mivu")) << texts.joinIntoString ("\n");
    ASSERT_GE (texts.size(), 2);
    EXPECT_EQ (texts[texts.size() - 2], "Update stopped by quit - not flashed: b_touch.cyacd") << texts.joinIntoString ("\n");
    EXPECT_EQ (texts[texts.size() - 1], "Upload Failed");

    rig.service = &FirmwareUpdaterService::getInstance (rig.appData.folder, juce::ValueTree ("MivuApp"), rig.runtime);
}

TEST (FirmwareUpdateQuit, AQuitBetweenTwoFilesRefusedOrAgreedLetsTheUpdateRunToItsLastFileAtTheSessionsEndItStops)
{
    struct Case { const char* what; bool refused; bool sessionEnds; int answer; bool allFlashed; const char* told; };
    const Case cases[] = {
        { "refused", true, false, RuntimeProperties::QuitStateStay, true, nullptr },
        { "agreed, and held until the update ends", false, false, RuntimeProperties::QuitStateStay, true,
          "Quit requested - finishing the update first" },
        { "the session's end", false, true, RuntimeProperties::QuitStateQuit, false, "Quit requested - update stopped" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ServiceRig rig;
        QuittingApplication app (rig.runtime);
        rig.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });
        // The device does not come back after the HEX file until told: the
        // pass waits between its files.
        rig.deviceGone = true;

        rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return rig.logTexts().contains ("Waiting for Mivu to restart"); }, 60000));
        EXPECT_EQ (app.requestQuit (c.refused, c.sessionEnds), c.answer);

        if (c.sessionEnds)
        {
            // The application then ends the service.
            FirmwareUpdaterService::resetInstance();
        }
        else
        {
            rig.deviceGone = false;
            rig.setStatus (MivuProperties::connected);
            ASSERT_TRUE (rig.waitForPass());
        }

        const auto texts = logFileTexts (rig);
        EXPECT_EQ (rig.touch.runs().size(), c.allFlashed ? 1u : 0u) << texts.joinIntoString ("\n");
        EXPECT_EQ (rig.esp32.runs().size(), c.allFlashed ? 1u : 0u);
        EXPECT_FALSE (rig.dfu.receivedFiles().isEmpty()) << "the HEX image went first";

        if (c.allFlashed)
        {
            EXPECT_EQ (texts[texts.size() - 1], "Upload Successful") << texts.joinIntoString ("\n");
            EXPECT_EQ (app.agreedAtMs != 0, ! c.refused) << "a held quit goes on once the update has ended";
            if (! c.refused)
            {
                EXPECT_GE ((double) app.agreedAtMs + 1.0, rig.esp32.endTimesMs().back());
            }
        }
        else
        {
            EXPECT_TRUE (inOrder (texts, { "Quit requested - update stopped", "Unable to reconnect Mivu",
                                           "Not flashed - Mivu_touch_0.16.0.cyacd, esp32_fw_0.16.0.zip" }))
                << texts.joinIntoString ("\n");
        }

        int quitLines = 0;
        for (auto& text : texts)
            quitLines += text.startsWith ("Quit requested") ? 1 : 0;
        EXPECT_EQ (quitLines, c.told == nullptr ? 0 : 1) << texts.joinIntoString ("\n");
        if (c.told != nullptr)
        {
            EXPECT_TRUE (texts.contains (c.told));
        }

        if (c.sessionEnds)
            rig.service = &FirmwareUpdaterService::getInstance (rig.appData.folder, juce::ValueTree ("MivuApp"), rig.runtime);
    }
}

TEST (FirmwareUpdateQuit, ARunWithoutAFlashingStageLeavesTheLogFileOfTheLastOne)
{
    ServiceRig rig;
    rig.logFile().replaceWithText ("1 Feb 2023 3:07:05pm - Upload Successful\r\n");

    // A pass that fails before flashing, and a refused drop.
    rig.publishFeed ({});
    rig.service->requestUpdate ({}, "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());
    rig.service->updateFromFiles ({ juce::File ("/nowhere/notes.txt") }, "/dev/ttyACM0");
    FirmwareUpdaterService::resetInstance();

    EXPECT_EQ (rig.logFile().loadFileAsString(), "1 Feb 2023 3:07:05pm - Upload Successful\r\n");
    rig.service = &FirmwareUpdaterService::getInstance (rig.appData.folder, juce::ValueTree ("MivuApp"), rig.runtime);
}

namespace
{
    // A body that never ends and states no length.
    mivutest::LocalHttpServer::Response endlessBody (int trickleBytes, int intervalMs)
    {
        juce::MemoryBlock filler (65536, true);
        auto response = mivutest::LocalHttpServer::Response::bytes (filler.getData(), filler.getSize());
        response.framing = mivutest::LocalHttpServer::BodyFraming::closeDelimited;
        response.endless = true;
        response.trickleBytes = trickleBytes;
        response.trickleIntervalMs = intervalMs;
        return response;
    }
}

TEST (FirmwareUpdateQuit, TheServiceGoesAtOnceWhileAFeedTricklesOrABundleNeverEnds)
{
    const auto single = ServiceRig::bundleOf ({ { "Mivu_Fw_0.16.0.hex", ServiceRig::hexImage() } });

    struct Case
    {
        const char* name;
        std::function<void (ServiceRig&)> start;
        juce::String path;
    };

    const Case cases[] = {
        // 200 bytes every 50 ms without a length: the feed's limit is hours away.
        { "a trickling feed", [] (ServiceRig& r)
          {
              r.server.setRoute (ServiceRig::feedPath, endlessBody (200, 50));
              r.service->startThread();
          }, ServiceRig::feedPath },
        { "an endless bundle the feed gives length 0", [&] (ServiceRig& r)
          {
              r.publishFeed ({ { "0.16.0", single, {}, "0" } });
              r.server.setRoute ("/bundles/Mivu_Fw_0.16.0.zip", endlessBody (0, 0));
              r.service->requestUpdate ("0.16.0", r.port);
          }, "/bundles/Mivu_Fw_0.16.0.zip" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServiceRig rig;
        c.start (rig);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return rig.server.countRequestsFor (c.path) == 1
                                                       && rig.server.getBodyBytesSent() > 1000; }, 30000));
        ASSERT_TRUE (rig.service->isThreadRunning());

        // The owner's end, as at the application's shut-down. A hang guard:
        // the stop reaches the read at once.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        FirmwareUpdaterService::resetInstance();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << "the service took long to go";
    }
}

TEST (FirmwareUpdateQuit, ABundleWithoutAStatedLengthIsReadUpToTheBundleLimitAndItsDigestDecides)
{
    const auto single = ServiceRig::bundleOf ({ { "Mivu_Fw_0.16.0.hex", ServiceRig::hexImage() } });
    const auto bundlePath = "/bundles/Mivu_Fw_0.16.0.zip";

    struct Case
    {
        const char* name;
        juce::String length;
        bool endless;
        juce::String outcome;
        juce::int64 limit;  // the body's limit, for an endless one
    };

    const Case cases[] = {
        { "length 0, the real bundle", "0", false, "Upload Successful", 0 },
        { "length 0, an endless body", "0", true, "Unable to download requested update - 0.16.0",
          FirmwareUpdaterService::maxBundleBytes },
        { "a stated length, an endless body", "1048576", true, "Unable to download requested update - 0.16.0", 1048576 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServiceRig rig;
        mivutest::LogCapture log;
        rig.publishFeed ({ { "0.16.0", single, {}, c.length } });
        if (c.endless)
            rig.server.setRoute (bundlePath, endlessBody (0, 0));

        rig.service->requestUpdate ("0.16.0", rig.port);
        ASSERT_TRUE (rig.waitForPass());
        EXPECT_TRUE (rig.logTexts().contains (c.outcome)) << rig.logTexts().joinIntoString ("\n");

        if (c.endless)
        {
            EXPECT_TRUE (log.waitFor ("longer than the limit of " + juce::String (c.limit) + " bytes"));
            // What was sent is the limit and what the sockets' buffers held.
            EXPECT_LT (rig.server.getBodyBytesSent(), c.limit + 64 * 1024 * 1024);
        }
    }
}
