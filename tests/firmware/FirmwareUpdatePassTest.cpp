#include "tests/firmware/ServiceRig.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace firmwaretest;

namespace
{
    int countOf (const juce::StringArray& texts, const juce::String& text)
    {
        int count = 0;
        for (auto& t : texts)
            count += t == text ? 1 : 0;
        return count;
    }

    const juce::StringArray successStatuses { "Downloading Update Info", "Downloading Update", "Extracting Update",
                                              "Downloading Updater Utilities", "Uploading Firmware", "Upload Successful" };
}

TEST (FirmwareUpdatePass, OneHexFileWhileConnectedIsFlashedThroughDfuMode)
{
    ServiceRig rig;
    rig.publishFeed ({ { "0.16.0", ServiceRig::bundleOf ({ { "Mivu_Fw_0.16.0.hex", ServiceRig::hexImage() } }) } });

    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());

    const auto texts = rig.logTexts();
    const auto dfuTool = rig.service->getUpdateUtilitiesFolder().getChildFile ("dfu-util/dfu-util").getFullPathName();
    EXPECT_TRUE (inOrder (texts, { "Downloading Update", "Extracting Update", "Downloading Updater Utilities",
                                   "Downloading Updater Util - DFU", "Uploading Firmware", "Putting Mivu in DFU Mode",
                                   "Executing: " + dfuTool + " -l", "Executing: " + dfuTool + " -d 0483:df11 -a 1",
                                   "Executing: " + dfuTool + " -d 0483:df11 -a 0 -s 0x8020000:force",
                                   "Executing: " + dfuTool + " -d 0483:df11 -a 0 -s 0x8000000:force:leave",
                                   "Upload Successful", "Looking for Mivu again" }));
    // The feed line of the pass went with the log emptied for the request.
    EXPECT_FALSE (texts.contains ("Downloading Update Info"));
    EXPECT_FALSE (texts.contains ("Waiting for Mivu to restart"));
    EXPECT_FALSE (texts.contains ("Upload Failed"));
    // Only the tool the file needs is fetched.
    EXPECT_FALSE (texts.contains ("Downloading Updater Util - Capsense Bootloader"));
    EXPECT_FALSE (texts.contains ("Downloading Updater Util - ESP32"));

    EXPECT_EQ (rig.statuses, successStatuses);
    EXPECT_EQ (rig.dfuModeRequests, 1);
    EXPECT_EQ (rig.restarts, 1);
    EXPECT_EQ (rig.dfu.receivedFiles().size(), 2);

    // The engine is told to look for the device once the image is in, and
    // finds it connected again: it is not left waiting in firmware-update mode.
    EXPECT_EQ (rig.filesFlashedAtDetections, std::vector<int> { 2 });
    EXPECT_EQ ((int) rig.device.getValueTree()[MivuProperties::ConnectionStatusPropertyId], (int) MivuProperties::connected);

    EXPECT_EQ (rig.logFile().loadFileAsString(), rig.service->getUploadLog().replace ("\n", "\r\n"));
    EXPECT_TRUE (juce::StringArray::fromLines (rig.service->getUploadLog())[0]
                     .matchesWildcard ("* ??? 20?? *:??:???m - Downloading Update", false))
        << rig.service->getUploadLog();
}

TEST (FirmwareUpdatePass, ABundleOfSeveralFilesFlashesTheHexFirstAndWaitsForTheDeviceAfterEach)
{
    ServiceRig rig;
    rig.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });

    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());

    const auto texts = rig.logTexts();
    EXPECT_EQ (rig.statuses, successStatuses) << texts.joinIntoString ("\n");

    // The HEX first; the touch and ESP32 tools get the port and their file,
    // the link shut for them and reopened after.
    const auto utilities = rig.service->getUpdateUtilitiesFolder();
    EXPECT_TRUE (inOrder (texts, { "Not a firmware file - CHANGELOG.md", "Putting Mivu in DFU Mode",
                                   "Waiting for Mivu to restart",
                                   "Shutting down automatic reconnect",
                                   "Executing: " + utilities.getChildFile ("capsense/mivu_capsense_bootloader").getFullPathName(),
                                   "Waiting for Mivu to restart", "Shutting down automatic reconnect",
                                   "Executing: " + utilities.getChildFile ("quorvent_esp32_programmer/quorvent_esp32_programmer").getFullPathName(),
                                   "Waiting for Mivu to restart", "Upload Successful" }));
    // One wait after every firmware file of the bundle; the change log is
    // no firmware and is not waited for.
    EXPECT_EQ (countOf (texts, "Waiting for Mivu to restart"), 3);
    EXPECT_EQ (rig.detections, 3);
    EXPECT_FALSE (texts.contains ("Looking for Mivu again")) << "the waits restarted detection already";
    EXPECT_EQ (rig.restarts, 1);

    const auto touchRuns = rig.touch.runs();
    const auto espRuns = rig.esp32.runs();
    ASSERT_EQ (touchRuns.size(), 1u);
    ASSERT_EQ (espRuns.size(), 1u);
    EXPECT_EQ (touchRuns[0][0], "/dev/ttyACM0");
    EXPECT_TRUE (touchRuns[0][1].endsWith ("/Mivu_touch_0.16.0.cyacd"));
    EXPECT_TRUE (espRuns[0][0].endsWith ("/esp32_fw_0.16.0.zip"));
    EXPECT_EQ (espRuns[0][1], "/dev/ttyACM0");

    // Unpacked files go once flashed.
    EXPECT_FALSE (juce::File (touchRuns[0][1]).exists());
    EXPECT_FALSE (juce::File (espRuns[0][0]).exists());

    // The serial tools' runs were announced with the flag, the end with its reset.
    EXPECT_TRUE (rig.runningWrites.contains (true));
    EXPECT_EQ (rig.runningWrites.getLast(), false);
}

TEST (FirmwareUpdatePass, FailuresReportTheirTextAndEndAsTheyShould)
{
    struct Case
    {
        const char* name;
        std::function<void (ServiceRig&)> prepare;
        juce::String error;
        bool endSteps;   // "firmwareUploadRunning" reset, "restart" toggled, the log file written
    };

    const auto single = ServiceRig::bundleOf ({ { "Mivu_Fw_0.16.0.hex", ServiceRig::hexImage() } });

    const Case cases[] = {
        { "upper-case digest", [&] (ServiceRig& r) { r.publishFeed ({ { "0.16.0", single, sha256Of (single).toUpperCase() } }); },
          "Downloaded invalid update - 0.16.0", false },
        { "wrong length", [&] (ServiceRig& r) { r.publishFeed ({ { "0.16.0", single, {}, juce::String ((int) single.getSize() + 1) } }); },
          "Unable to download requested update - 0.16.0", false },
        { "negative length", [&] (ServiceRig& r) { r.publishFeed ({ { "0.16.0", single, {}, "-1" } }); },
          "Unable to download requested update - 0.16.0", false },
        { "bundle answers 404", [&] (ServiceRig& r) {
              r.publishFeed ({ { "0.16.0", single } });
              r.server.setRoute ("/bundles/Mivu_Fw_0.16.0.zip", mivutest::LocalHttpServer::Response::notFoundPage());
          }, "Unable to download requested update - 0.16.0", false },
        { "version not in the feed", [&] (ServiceRig& r) { r.publishFeed ({ { "0.15.36", single } }); },
          "Unable to find requested update - 0.16.0", false },
        { "not connected, no port", [&] (ServiceRig& r) {
              r.publishFeed ({ { "0.16.0", single } });
              r.setStatus (MivuProperties::disconnected);
              r.dfu.setListingCase ("none");
              r.port = "";
          }, "Unable to update - Mivu not connected", false },
        { "touch tool fails", [&] (ServiceRig& r) {
              r.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });
              r.touch.queueExitCodes ({ 1, 1, 1 });
          }, "Error Installing update - Capsense Bootloader", true },
        { "no reconnect", [&] (ServiceRig& r) {
              r.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });
              r.deviceGone = true;
          }, "Unable to reconnect Mivu", true },
        { "touch tool unavailable", [&] (ServiceRig& r) {
              r.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });
              r.service->setUtilityPath (FirmwareUpdaterService::capsense, {});
          }, "Error Installing update - Capsense Bootloader", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServiceRig rig;
        c.prepare (rig);
        rig.service->requestUpdate ("0.16.0", rig.port);
        ASSERT_TRUE (rig.waitForPass());

        const auto texts = rig.logTexts();
        EXPECT_TRUE (texts.contains (c.error)) << texts.joinIntoString ("\n");
        EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Failed") << rig.statuses.joinIntoString (", ");
        EXPECT_FALSE (rig.statuses.contains ("Upload Successful"));
        EXPECT_EQ (rig.restarts, c.endSteps ? 1 : 0);
        EXPECT_EQ (rig.logFile().existsAsFile(), c.endSteps);
    }
}

TEST (FirmwareUpdatePass, AFailedFileSkipsTheRestButTheOtherDriversStillRunForIt)
{
    ServiceRig rig;
    rig.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });
    rig.touch.queueExitCodes ({ 1, 1, 1 });

    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());

    const auto texts = rig.logTexts();
    // Three attempts of the touch tool on its file, then the DFU driver's
    // wait for that file; the files after it are never flashed.
    EXPECT_EQ (rig.touch.runs().size(), 3u);
    EXPECT_EQ (countOf (texts, "Error Installing update - Capsense Bootloader"), 1);
    EXPECT_TRUE (rig.esp32.runs().empty()) << texts.joinIntoString ("\n");
    EXPECT_TRUE (inOrder (texts, { "Error Installing update - Capsense Bootloader", "Upload Failed", "Waiting for Mivu to restart" }));
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Failed");
}

TEST (FirmwareUpdatePass, CancelEndsTheRunningFileAndSkipsTheRest)
{
    ServiceRig rig;
    rig.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });
    // The device never comes back, so the pass sits in its reconnect wait.
    rig.deviceGone = true;

    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return rig.logTexts().contains ("Waiting for Mivu to restart"); }, 60000));
    rig.deviceRuntime.toggleValue (MivuRuntimeProperties::FirmwareUploadCancelTriggerPropertyId, false);
    ASSERT_TRUE (rig.waitForPass());

    const auto texts = rig.logTexts();
    EXPECT_TRUE (texts.contains ("Unable to reconnect Mivu")) << texts.joinIntoString ("\n");
    EXPECT_TRUE (rig.touch.runs().empty());
    EXPECT_TRUE (rig.esp32.runs().empty());
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Failed");
    EXPECT_EQ (rig.restarts, 1);
}

TEST (FirmwareUpdatePass, APassThatFindsNothingToFlashFailsAndSaysWhy)
{
    TempFolder chosen { "mivu-chosen" };
    const auto textFolder = chosen / "text files";
    ASSERT_TRUE (textFolder.createDirectory());
    textFolder.getChildFile ("notes.txt").replaceWithText ("notes");
    textFolder.getChildFile ("README.md").replaceWithText ("readme");
    const auto emptyFolder = chosen / "empty";
    emptyFolder.createDirectory();
    const auto nestedBundle = chosen / "Mivu_nested.zip";
    const auto nested = zipOf ({ { "release/Mivu_Fw.hex", ServiceRig::hexImage() }, { "release/touch.cyacd", textBlock (":00\n") } });
    nestedBundle.replaceWithData (nested.getData(), nested.getSize());

    struct Case
    {
        const char* name;
        std::function<void (ServiceRig&)> request;
        juce::StringArray lines;   // in this order
        bool passRuns;
    };

    const auto feedRequest = [] (ServiceRig& r) { r.service->requestUpdate (r.service->getLatestVersion(), "/dev/ttyACM0"); };
    const Case cases[] = {
        { "feed bundle of a change log only", [] (ServiceRig& r) {
              r.publishFeed ({ { "0.16.0", ServiceRig::bundleOf ({ { "CHANGELOG.md", textBlock ("# 0.16.0\n") } }) } });
              r.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
          }, { "Not a firmware file - CHANGELOG.md", "No firmware file found in Mivu_Fw_0.16.0.zip", "Upload Failed" }, true },
        { "feed bundle with files in sub-folders only", [&] (ServiceRig& r) {
              r.publishFeed ({ { "0.16.0", nested } });
              r.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
          }, { "No firmware file found in Mivu_Fw_0.16.0.zip", "Upload Failed" }, true },
        { "chosen bundle with files in sub-folders only", [&] (ServiceRig& r) {
              r.service->updateFromFiles ({ nestedBundle }, "/dev/ttyACM0");
          }, { "No firmware file found in " + nestedBundle.getFullPathName(), "Upload Failed" }, true },
        { "folder of text files", [&] (ServiceRig& r) { r.service->updateFromFiles ({ textFolder }, "/dev/ttyACM0"); },
          { "Not a firmware file - README.md", "Not a firmware file - notes.txt",
            "No firmware file found in " + textFolder.getFullPathName(), "Upload Failed" }, false },
        { "empty folder", [&] (ServiceRig& r) { r.service->updateFromFiles ({ emptyFolder }, "/dev/ttyACM0"); },
          { "No firmware file found in " + emptyFolder.getFullPathName(), "Upload Failed" }, false },
        { "no cloud host", [&] (ServiceRig& r) { r.service->setFeedUrl ({}); feedRequest (r); },
          { "Unable to download FW Update info - no cloud host set", "Upload Failed" }, true },
        { "feed host unreachable", [&] (ServiceRig& r) {
              r.service->setFeedUrl (juce::URL ("http://127.0.0.1:1/appcast_fw.xml"));
              feedRequest (r);
          }, { "Unable to download FW Update info - http://127.0.0.1:1/appcast_fw.xml", "Upload Failed" }, true },
        { "feed without items", [&] (ServiceRig& r) { r.publishFeed ({}); feedRequest (r); },
          { "No firmware update in the update feed", "Upload Failed" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServiceRig rig;
        c.request (rig);
        if (c.passRuns)
        {
            ASSERT_TRUE (rig.waitForPass());
        }
        ServiceRig::drain();

        const auto texts = rig.logTexts();
        EXPECT_TRUE (inOrder (texts, c.lines));
        ASSERT_FALSE (rig.statuses.isEmpty());
        EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Failed") << rig.statuses.joinIntoString (", ");
        EXPECT_FALSE (rig.statuses.contains ("Upload Successful"));
        EXPECT_FALSE (rig.service->isThreadRunning());
        EXPECT_FALSE (rig.service->isRequestPending());
        // Nothing was begun on the device: no tools, no restart, no log file.
        EXPECT_FALSE (texts.contains ("Downloading Updater Utilities")) << texts.joinIntoString ("\n");
        EXPECT_EQ (rig.restarts, 0);
        EXPECT_FALSE (rig.logFile().exists());
    }
}

TEST (FirmwareUpdatePass, ARequestMadeBeforeTheFeedWasReadGetsItsNewestVersion)
{
    ServiceRig rig;
    rig.publishFeed ({ { "0.16.0", ServiceRig::bundleOf ({ { "Mivu_Fw_0.16.0.hex", ServiceRig::hexImage() } }) },
                       { "0.15.36", ServiceRig::bundleOf ({ { "Mivu_Fw_0.15.36.hex", ServiceRig::hexImage() } }) } });
    ASSERT_EQ (rig.service->getLatestVersion(), "");

    rig.service->requestUpdate (rig.service->getLatestVersion(), "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());

    EXPECT_EQ (rig.statuses, successStatuses) << rig.logTexts().joinIntoString ("\n");
    EXPECT_EQ (rig.server.countRequestsFor ("/bundles/Mivu_Fw_0.16.0.zip"), 1);
    EXPECT_EQ (rig.server.countRequestsFor ("/bundles/Mivu_Fw_0.15.36.zip"), 0);
}

TEST (FirmwareUpdatePass, ToolsNoFileNeedsAreNotFetchedAndAFetchThatKeepsTheOldToolIsOnlyALine)
{
    ServiceRig rig;
    // The touch tool is installed in the utilities folder and not configured,
    // so it is fetched; there is no cloud host, so the fetch fails.
    rig.service->setUtilityPath (FirmwareUpdaterService::capsense, {});
    const auto installed = rig.service->getUpdateUtilitiesFolder().getChildFile ("capsense");
    ASSERT_TRUE (installed.createDirectory());
    ASSERT_TRUE (rig.touch.executable.copyFileTo (installed.getChildFile ("mivu_capsense_bootloader")));
    ASSERT_TRUE (rig.touch.folder.getChildFile ("StandInState.sh").copyFileTo (installed.getChildFile ("StandInState.sh")));
    installed.getChildFile ("mivu_capsense_bootloader").setExecutePermission (true);

    rig.publishFeed ({ { "0.16.0", ServiceRig::bundleOf ({ { "Mivu_Fw.hex", ServiceRig::hexImage() },
                                                           { "touch.cyacd", textBlock (":00\n") } }) } });
    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());

    const auto texts = rig.logTexts();
    EXPECT_TRUE (inOrder (texts, { "Downloading Updater Util - Capsense Bootloader", "Unable to download utility - Capsense Bootloader",
                                   "Downloading Updater Util - DFU", "Uploading Firmware", "Putting Mivu in DFU Mode",
                                   "Upload Successful" }));
    EXPECT_FALSE (texts.contains ("Downloading Updater Util - ESP32"));
    EXPECT_EQ (rig.statuses, successStatuses) << "the failed fetch never showed as a failure";
    EXPECT_TRUE (installed.getChildFile ("argv.log").loadFileAsString().contains ("touch.cyacd"));
}

TEST (FirmwareUpdatePass, AFlashingToolThatNeverEndsIsStoppedAtItsLimitAndNotRunAgain)
{
    struct Case { const char* hang; };
    for (const auto& c : { Case { "open" }, Case { "closed" } })
    {
        SCOPED_TRACE (juce::String ("output ") + c.hang);
        ServiceRig rig;
        rig.service->setFlashingCommandTimeout (400);
        rig.touch.setState ("hang", c.hang);

        TempFolder chosen { "mivu-chosen" };
        const auto touchFile = chosen / "touch.cyacd";
        touchFile.replaceWithText (":00\n");
        rig.service->updateFromFiles ({ touchFile }, "/dev/ttyACM0");
        ASSERT_TRUE (rig.waitForPass());

        const auto texts = rig.logTexts();
        EXPECT_TRUE (inOrder (texts, { "Utility Capsense Bootloader did not finish within 400 ms and was stopped",
                                       "Error Installing update - Capsense Bootloader", "Not flashed - touch.cyacd" }));
        EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Failed");
        EXPECT_EQ (rig.touch.runs().size(), 1u) << "a tool out of time is not tried again";
        EXPECT_EQ (rig.restarts, 1);

        // The tool is gone at once; what it started was ended with it (its
        // orphans are reaped by init shortly after).
        const auto pids = rig.touch.processIds();
        ASSERT_EQ (pids.size(), 1u);
        EXPECT_FALSE (juce::File ("/proc/" + juce::String (pids[0])).exists());
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return ::kill (-pids[0], 0) == -1; }, 10000));
    }
}
