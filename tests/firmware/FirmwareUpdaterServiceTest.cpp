#include "firmware/DfuUpdaterUtility.h"
#include "firmware/FirmwareUpdaterService.h"
#include "tests/firmware/StandInDfuTool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

using mivutest::ScopedEnvironment;
using mivutest::StandInDfuTool;

namespace
{
    // Each test starts without a service and with its own application data folder.
    class FirmwareUpdaterServiceTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            FirmwareUpdaterService::resetInstance();
            appData.createDirectory();
        }

        void TearDown() override
        {
            FirmwareUpdaterService::resetInstance();
            appData.deleteRecursively();
        }

        FirmwareUpdaterService& service()
        {
            return FirmwareUpdaterService::getInstance (appData, juce::ValueTree ("MivuApp"), juce::ValueTree ("Runtime"));
        }

        juce::File dfuLink() const
        {
            return appData.getChildFile ("UpdateUtilities").getChildFile (DfuUpdaterUtility().executableRelativePath);
        }

        juce::File appData { juce::File::createTempFile ("appdata") };
        StandInDfuTool tool;
    };

    // What the engine's firmware-update-mode check does, on a thread of its own.
    class DfuCheckThread : public juce::Thread
    {
    public:
        DfuCheckThread() : juce::Thread ("DfuCheckThread") {}

        void run() override
        {
            auto& service = FirmwareUpdaterService::getInstance (juce::File(), juce::ValueTree(), juce::ValueTree());
            instance = &service;
            extractionError = service.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil);
            if (extractionError.isNotEmpty())
                return;

            DfuUpdaterUtility utility;
            utility.onError = [this] (const juce::String& text) { errors.add (text); };
            utility.updaterExecutable = service.getUpdateUtilitiesFolder().getChildFile (utility.executableRelativePath);
            found = utility.findDevice (false);
        }

        FirmwareUpdaterService* instance = nullptr;
        juce::String extractionError;
        juce::StringArray errors;
        bool found = false;
    };
}

TEST_F (FirmwareUpdaterServiceTest, OneInstanceForAllThreadsBuiltFromTheFirstCall)
{
    // The threads race to make the first call, with the engine's empty arguments.
    std::vector<std::unique_ptr<DfuCheckThread>> threads;
    for (int i = 0; i < 8; ++i)
        threads.push_back (std::make_unique<DfuCheckThread>());
    for (auto& thread : threads)
        thread->startThread();
    for (auto& thread : threads)
        ASSERT_TRUE (thread->waitForThreadToExit (20000));

    auto& later = service();
    for (auto& thread : threads)
        EXPECT_EQ (thread->instance, &later);

    // The application's later call brings the folder the engine's call
    // lacked, and completes the one instance.
    EXPECT_EQ (later.getUpdateUtilitiesFolder(), appData.getChildFile ("UpdateUtilities"));
}

TEST_F (FirmwareUpdaterServiceTest, FirstCallWithAFolderSetsTheUtilitiesFolder)
{
    auto& first = service();
    EXPECT_EQ (first.getUpdateUtilitiesFolder(), appData.getChildFile ("UpdateUtilities"));

    auto& later = FirmwareUpdaterService::getInstance (appData.getChildFile ("elsewhere"));
    EXPECT_EQ (&later, &first);
    EXPECT_EQ (later.getUpdateUtilitiesFolder(), appData.getChildFile ("UpdateUtilities"));
}

TEST_F (FirmwareUpdaterServiceTest, CheckOnItsThreadFindsADeviceThroughTheConfiguredTool)
{
    service().setUtilityPath (FirmwareUpdaterService::dfuUtil, tool.executable);

    for (auto [standInCase, expected] : { std::pair { "device", true }, std::pair { "none", false } })
    {
        SCOPED_TRACE (standInCase);
        ScopedEnvironment environment ("MIVU_STANDIN_DFU_CASE", standInCase);

        DfuCheckThread check;
        check.startThread();
        ASSERT_TRUE (check.waitForThreadToExit (20000));

        EXPECT_EQ (check.extractionError, "");
        EXPECT_EQ (check.found, expected);
        EXPECT_TRUE (check.errors.isEmpty()) << check.errors.joinIntoString ("\n");
    }

    EXPECT_TRUE (dfuLink().isSymbolicLink());
    EXPECT_EQ (dfuLink().getLinkedTarget(), tool.executable);
}

TEST_F (FirmwareUpdaterServiceTest, ExtractingAgainLeavesTheToolAloneUntilTheConfigurationChanges)
{
    auto& s = service();
    s.setUtilityPath (FirmwareUpdaterService::dfuUtil, tool.executable);
    ASSERT_EQ (s.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil), "");

    // A marker beside the link shows the tool folder was not rebuilt.
    const auto marker = dfuLink().getSiblingFile ("marker");
    ASSERT_TRUE (marker.replaceWithText ("kept"));
    EXPECT_EQ (s.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil), "");
    EXPECT_EQ (dfuLink().getLinkedTarget(), tool.executable);
    EXPECT_TRUE (marker.existsAsFile());

    const auto otherTool = tool.folder.getChildFile ("dfu-util-other");
    ASSERT_TRUE (tool.executable.copyFileTo (otherTool));
    ASSERT_TRUE (otherTool.setExecutePermission (true));
    s.setUtilityPath (FirmwareUpdaterService::dfuUtil, otherTool);
    EXPECT_EQ (s.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil), "");
    EXPECT_EQ (dfuLink().getLinkedTarget(), otherTool);
    EXPECT_TRUE (marker.existsAsFile());

    const auto temporaries = dfuLink().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.link");
    EXPECT_TRUE (temporaries.isEmpty());
}

TEST_F (FirmwareUpdaterServiceTest, ExtractionFailuresNameTheProblemAndInstallNothing)
{
    const auto notExecutable = tool.folder.getChildFile ("plain");
    ASSERT_TRUE (notExecutable.replaceWithText ("#!/bin/sh\n"));

    struct FailureCase
    {
        int which;
        juce::File configured;
        juce::String error;
    };

    const FailureCase cases[] = {
        { 7, tool.executable, "unknown utility requested" },
        { -1, tool.executable, "unknown utility requested" },
        { FirmwareUpdaterService::dfuUtil, tool.folder.getChildFile ("missing"),
          "Unable to find executable utility - " + tool.folder.getChildFile ("missing").getFullPathName() },
        { FirmwareUpdaterService::dfuUtil, notExecutable,
          "Unable to find executable utility - " + notExecutable.getFullPathName() },
        // No tool is installed on this system for the touch controller unless configured.
        { FirmwareUpdaterService::capsense, juce::File(), "Unable to find utility" },
        { FirmwareUpdaterService::firmwareBundle, juce::File(), "Unable to find utility" },
    };

    auto& s = service();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        s.setUtilityPath (FirmwareUpdaterService::dfuUtil, c.configured);
        EXPECT_EQ (s.extractFwUpdateUtility ((FirmwareUpdaterService::FwUtility) c.which), c.error);
    }

    EXPECT_FALSE (dfuLink().exists());
    EXPECT_FALSE (dfuLink().isSymbolicLink());
}

TEST_F (FirmwareUpdaterServiceTest, DefaultToolIsTheFirstDfuUtilInTheAbsoluteFoldersOfPath)
{
    // A dfu-util in the working folder must not be picked up through a
    // relative PATH entry.
    const auto workingFolder = appData.getChildFile ("cwd");
    ASSERT_TRUE (workingFolder.createDirectory());
    ASSERT_TRUE (tool.executable.copyFileTo (workingFolder.getChildFile ("dfu-util")));
    ASSERT_TRUE (workingFolder.getChildFile ("dfu-util").setExecutePermission (true));

    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (workingFolder.setAsCurrentWorkingDirectory());

    const auto emptyFolder = appData.getChildFile ("empty");
    ASSERT_TRUE (emptyFolder.createDirectory());

    {
        ScopedEnvironment path ("PATH", ".::" + emptyFolder.getFullPathName() + ":" + tool.folder.getFullPathName() + ":/usr/bin");
        EXPECT_EQ (service().extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil), "");
        EXPECT_EQ (dfuLink().getLinkedTarget(), tool.executable);
    }
    {
        ScopedEnvironment path ("PATH", "." + juce::String (":") + emptyFolder.getFullPathName());
        EXPECT_EQ (service().extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil),
                   "Unable to find utility - dfu-util is not on PATH");
    }

    previousFolder.setAsCurrentWorkingDirectory();
}

TEST_F (FirmwareUpdaterServiceTest, WithoutAnApplicationFolderNothingIsWrittenAnywhere)
{
    auto& s = FirmwareUpdaterService::getInstance (juce::File(), juce::ValueTree(), juce::ValueTree());
    EXPECT_EQ (s.getUpdateUtilitiesFolder(), juce::File());

    s.setUtilityPath (FirmwareUpdaterService::dfuUtil, tool.executable);
    EXPECT_EQ (s.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil), "No update utilities folder to extract to");
    EXPECT_FALSE (juce::File ("/UpdateUtilities").exists());
}

TEST_F (FirmwareUpdaterServiceTest, ChecksKeepFindingTheToolWhileItsLinkIsReplaced)
{
    const auto otherTool = tool.folder.getChildFile ("dfu-util-other");
    ASSERT_TRUE (tool.executable.copyFileTo (otherTool));
    ASSERT_TRUE (otherTool.setExecutePermission (true));

    auto& s = service();
    s.setUtilityPath (FirmwareUpdaterService::dfuUtil, tool.executable);
    ScopedEnvironment environment ("MIVU_STANDIN_DFU_CASE", "device");

    // Re-points the link between the two copies for as long as the checks run.
    std::atomic<bool> checking { true };
    std::atomic<int> switches { 0 };
    auto switcher = std::thread ([&] {
        while (checking)
        {
            s.setUtilityPath (FirmwareUpdaterService::dfuUtil, (switches % 2) == 0 ? otherTool : tool.executable);
            EXPECT_EQ (s.extractFwUpdateUtility (FirmwareUpdaterService::dfuUtil), "");
            ++switches;
        }
    });

    std::vector<std::unique_ptr<DfuCheckThread>> threads;
    for (int i = 0; i < 6; ++i)
        threads.push_back (std::make_unique<DfuCheckThread>());

    for (int round = 0; round < 4; ++round)
    {
        for (auto& thread : threads)
            thread->startThread();
        for (auto& thread : threads)
            ASSERT_TRUE (thread->waitForThreadToExit (20000));

        for (auto& thread : threads)
        {
            EXPECT_EQ (thread->extractionError, "");
            EXPECT_TRUE (thread->found) << thread->errors.joinIntoString ("\n");
        }
    }

    checking = false;
    switcher.join();
    EXPECT_GT (switches.load(), 1);
}
