#include "tests/firmware/ServiceRig.h"

#include <gtest/gtest.h>

using namespace firmwaretest;

namespace
{
    juce::File writeFile (const juce::File& file, const juce::MemoryBlock& content)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (content.getData(), content.getSize());
        return file;
    }

    juce::StringArray firstArguments (const std::vector<juce::StringArray>& runs, int index)
    {
        juce::StringArray values;
        for (auto& run : runs)
            values.add (run[index]);
        return values;
    }
}

TEST (FirmwareIntake, ChosenFilesGoToTheirDriversAndAFolderReplacesLooseFiles)
{
    ServiceRig rig;
    TempFolder chosen { "mivu-chosen" };
    const auto loose = writeFile (chosen / "loose.cyacd", textBlock ("loose"));
    const auto folder = chosen / "release";
    const auto inFolder = writeFile (folder.getChildFile ("touch.cyacd"), textBlock ("touch"));
    writeFile (folder.getChildFile (".hidden.cyacd"), textBlock ("hidden"));
    writeFile (folder.getChildFile ("nested/deep.cyacd"), textBlock ("deep"));
    const auto esp32Archive = writeFile (chosen / "Mivu_ESP32_fw.zip", zipOf ({ { "app.bin", textBlock ("x") } }));

    rig.service->updateFromFiles ({ loose, folder, esp32Archive }, "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());

    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Successful") << rig.logTexts().joinIntoString ("\n");
    EXPECT_EQ (firstArguments (rig.touch.runs(), 1), juce::StringArray { inFolder.getFullPathName() });
    // An ESP32 archive goes to its tool as it is, never unpacked as a bundle.
    EXPECT_EQ (firstArguments (rig.esp32.runs(), 0), juce::StringArray { esp32Archive.getFullPathName() });
    // Files the user chose are never deleted.
    EXPECT_TRUE (inFolder.existsAsFile());
    EXPECT_TRUE (esp32Archive.existsAsFile());
}

TEST (FirmwareIntake, ABundleTheUserChoseIsUnpackedAndFlashed)
{
    ServiceRig rig;
    TempFolder chosen { "mivu-chosen" };
    const auto bundle = writeFile (chosen / "Mivu_Fw_0.16.0.zip",
                                   ServiceRig::bundleOf ({ { "Mivu_Fw.hex", ServiceRig::hexImage() },
                                                           { "touch.cyacd", textBlock (":00\n") } }));

    rig.service->updateFromFiles ({ bundle }, "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());

    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Successful") << rig.logTexts().joinIntoString ("\n");
    EXPECT_EQ (rig.dfu.receivedFiles().size(), 2);
    ASSERT_EQ (rig.touch.runs().size(), 1u);
    EXPECT_FALSE (juce::File (rig.touch.runs()[0][1]).exists());
    EXPECT_TRUE (bundle.existsAsFile());
}

TEST (FirmwareIntake, BundlesWithLinksOrNamesThatAreNoTextAreRefusedWhole)
{
    // Found by fuzzing: a link entry handed a driver a file outside the
    // bundle's folder, a name that is no UTF-8 sent JUCE's path handling
    // past the end of its text, and a long name that starts with "~" (a home
    // folder, to JUCE) overflowed the stack in JUCE's own check of it.
    struct Case { const char* fixture; bool unpacked; juce::StringArray files; };
    const Case cases[] = {
        { "hex-and-esp32.zip", true, { "esp32.bin", "firmware.hex" } },
        { "link-alone.zip", false, {} },
        { "malformed-entry-name.zip", false, {} },
        { "home-folder-name.zip", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        TempFolder temp;
        const auto folder = temp / "bundle";
        ASSERT_TRUE (folder.createDirectory());

        juce::MemoryBlock bundle;
        ASSERT_TRUE (juce::File (MIVU_FIRMWARE_FIXTURES_DIR).getChildFile (c.fixture).loadFileAsData (bundle));

        juce::Array<juce::File> files;
        EXPECT_EQ (FirmwareUpdaterService::extractBundle (bundle, folder, files), c.unpacked);

        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getFileName());
        EXPECT_EQ (names, c.files);

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
            EXPECT_FALSE (entry.getFile().isSymbolicLink()) << entry.getFile().getFullPathName();
    }
}

TEST (FirmwareIntake, RefusedFilesStopTheIntakeWithoutAPass)
{
    TempFolder chosen { "mivu-chosen" };
    const auto capitals = writeFile (chosen / "Mivu_Fw_0.16.0.ZIP", textBlock ("zip"));
    const auto notes = writeFile (chosen / "notes.txt", textBlock ("txt"));
    const auto missing = chosen / "gone.zip";
    // A file the system reports larger than it reads.
    const auto shortRead = chosen / "short.zip";
    const juce::File sysFile ("/sys/kernel/mm/transparent_hugepage/enabled");
    const bool haveSysFile = sysFile.existsAsFile() && sysFile.createSymbolicLink (shortRead, true);

    struct Case
    {
        juce::File file;
        juce::String error;
    };
    std::vector<Case> cases {
        { capitals, "Invalid update file - " + capitals.getFullPathName() },
        { notes, "Invalid update file - " + notes.getFullPathName() },
        { missing, "Unable to read update file - " + missing.getFullPathName() },
    };
    if (haveSysFile)
        cases.push_back ({ shortRead, "Unable to read update file - " + shortRead.getFullPathName() });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        ServiceRig rig;
        const auto touchFile = writeFile (chosen / "touch.cyacd", textBlock ("t"));
        rig.service->updateFromFiles ({ touchFile, c.file }, "/dev/ttyACM0");
        ServiceRig::drain();

        EXPECT_FALSE (rig.service->isThreadRunning());
        EXPECT_EQ (rig.logTexts(), (juce::StringArray { c.error, "Upload Failed" }));
        EXPECT_EQ (rig.statuses, juce::StringArray { "Upload Failed" });
        EXPECT_TRUE (rig.touch.runs().empty());
    }
}

TEST (FirmwareIntake, ARequestDuringAPassLeavesThatPassItsFilesAndGetsAPassOfItsOwn)
{
    ServiceRig rig;
    rig.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });
    // The device does not come back after the HEX file, so the pass waits.
    rig.deviceGone = true;

    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return rig.logTexts().contains ("Waiting for Mivu to restart"); }, 60000));

    TempFolder chosen { "mivu-chosen" };
    const auto later = writeFile (chosen / "later.cyacd", textBlock ("later"));
    rig.service->updateFromFiles ({ later }, "/dev/ttyACM1");
    EXPECT_TRUE (rig.service->isThreadRunning());

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return rig.touch.runs().size() == 1; }, 60000));
    ASSERT_TRUE (rig.waitForPass());

    // The first pass flashed its HEX file whole and stopped at the missing
    // device; the second flashed only the new file, through the new port.
    EXPECT_EQ (rig.dfu.receivedFiles().size(), 2);
    EXPECT_EQ (rig.touch.runs(), (std::vector<juce::StringArray> { { "/dev/ttyACM1", later.getFullPathName() } }));
    EXPECT_TRUE (rig.esp32.runs().empty());
    EXPECT_TRUE (rig.statuses.contains ("Upload Failed"));
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Successful");
}

TEST (FirmwareIntakeE2E, OneHexFileInRealTime)
{
    ServiceRig rig (MivuProperties::connected, 0);
    rig.publishFeed ({ { "0.16.0", ServiceRig::bundleOf ({ { "Mivu_Fw_0.16.0.hex", ServiceRig::hexImage() } }) } });

    const auto started = juce::Time::getMillisecondCounterHiRes();
    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());

    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Successful") << rig.logTexts().joinIntoString ("\n");
    EXPECT_EQ (rig.dfu.receivedFiles().size(), 2);
    EXPECT_EQ (rig.restarts, 1);
    std::cout << "one HEX file flashed in " << (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 << " s\n";
}

TEST (FirmwareServiceLifecycle, AnInstanceBuiltBareIsCompletedByTheFirstCallWithItsTrees)
{
    ServiceRig rig;
    FirmwareUpdaterService::resetInstance();

    // The engine's check comes first, with nothing; start-up brings the rest.
    FirmwareUpdaterService::getInstance();
    rig.service = &FirmwareUpdaterService::getInstance (rig.appData.folder, juce::ValueTree ("MivuApp"), rig.runtime);
    ServiceRig::drain();
    EXPECT_EQ (rig.service->getUpdateUtilitiesFolder(), rig.appData / "UpdateUtilities");
    rig.service->setUtilityPath (FirmwareUpdaterService::dfuUtil, rig.dfu.executable);
    rig.service->setUtilityPath (FirmwareUpdaterService::capsense, rig.touch.executable);
    rig.dfu.setListingCase ("none");

    // Without a port and a device in firmware-update mode only the connection
    // status from the attached tree lets the update go on.
    TempFolder chosen { "mivu-chosen" };
    const auto touchFile = chosen / "touch.cyacd";
    touchFile.replaceWithText ("t");
    rig.service->updateFromFiles ({ touchFile }, {});
    ASSERT_TRUE (rig.waitForPass());

    EXPECT_FALSE (rig.logTexts().contains ("Unable to update - Mivu not connected")) << rig.logTexts().joinIntoString ("\n");
    EXPECT_EQ (rig.touch.runs().size(), 1u);
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Successful");
}

TEST (FirmwareServiceLifecycleE2E, ShutDownEndsAWaitAtOnceAndWritesTheLog)
{
    ServiceRig rig (MivuProperties::connected, 0);
    rig.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });
    rig.deviceGone = true;

    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return rig.logTexts().contains ("Waiting for Mivu to restart"); }, 120000));

    // The reconnect wait would last a minute; the exit request ends it.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    const auto log = rig.service->getUploadLog();
    FirmwareUpdaterService::resetInstance();
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - before) / 1000.0;
    std::cout << "shut down during the reconnect wait in " << seconds << " s\n";
    EXPECT_LT (seconds, 30.0) << "hang guard: the shutdown waited out the minute-long reconnect wait";

    EXPECT_TRUE (rig.logFile().loadFileAsString().startsWith (log.replace ("\n", "\r\n")));
    rig.service = &FirmwareUpdaterService::getInstance (rig.appData.folder, juce::ValueTree ("MivuApp"), rig.runtime);
}

TEST (FirmwareServiceLifecycle, ARequestAsStartUpsFeedPassBeginsIsServed)
{
    ServiceRig rig;
    rig.publishFeed ({ { "0.16.0", ServiceRig::bundleOf ({ { "Mivu_Fw_0.16.0.hex", ServiceRig::hexImage() } }) } });

    // Start-up starts the thread for the feed; a request follows at once.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        rig.statuses.clear();
        rig.service->startThread();
        rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return rig.statuses.contains ("Upload Successful"); }, 60000))
            << rig.logTexts().joinIntoString ("\n");
        ASSERT_TRUE (rig.waitForPass());
        rig.setStatus (MivuProperties::connected);
    }
    EXPECT_EQ (rig.dfu.receivedFiles().size(), 6);
}
