#include "tests/engine/DeviceDetectionFixture.h"

// The stand-in dfu-util of the firmware tests, in the sibling source folder.
// A relative __FILE__ is relative to the folder the test was compiled in,
// which is the test executable's folder.
#ifndef MIVU_DFU_STANDIN
 #define MIVU_DFU_STANDIN (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory() \
                              .getChildFile (__FILE__).getParentDirectory().getSiblingFile ("firmware")          \
                              .getChildFile ("StandInDfuUtil.sh").getFullPathName())
#endif
#include "tests/firmware/StandInDfuTool.h"

using mivutest::ScopedEnvironment;
using mivutest::StandInDfuTool;

// With no serial port to try, detection asks the DFU tool whether a device
// waits in firmware-update mode. The tool is the stand-in, run as a real
// child process from the service's utilities folder.
class DeviceDetectionDfu : public enginetest::DeviceDetectionFixture
{
protected:
    void SetUp() override
    {
        DeviceDetectionFixture::SetUp();
        appData.createDirectory();
    }

    void TearDown() override
    {
        DeviceDetectionFixture::TearDown();
        appData.deleteRecursively();
    }

    // What the application does at start-up, before the engine's first check.
    void createService (const juce::File& tool)
    {
        auto& service = FirmwareUpdaterService::getInstance (appData, {}, runtimeRoot);
        service.setUtilityPath (FirmwareUpdaterService::dfuUtil, tool);
    }

    juce::File appData { juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("mivu-detection-dfu", {}, false) };
    StandInDfuTool tool;
};

TEST_F (DeviceDetectionDfu, DeviceListedByTheToolGivesStatusTwoAndStopsDetection)
{
    ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", "device");
    createService (tool.executable);
    startEngine();

    ASSERT_TRUE (waitForState (State::deviceInDfuMode, 10000));
    EXPECT_TRUE (waitForStatus (2));

    // Nothing restarts detection by itself while the device waits.
    mivutest::pumpFor (600);
    EXPECT_EQ (engine->getDeviceDetectionState(), State::deviceInDfuMode);
    EXPECT_EQ (connectedStatus(), 2);

    // The firmware update service (or the dialog) fires the trigger.
    {
        ScopedEnvironment noDevice ("MIVU_STANDIN_DFU_CASE", "none");
        auto tree = device();
        tree.setProperty ("triggerStartDeviceDetection", ! (bool) tree.getProperty ("triggerStartDeviceDetection"), nullptr);
        EXPECT_EQ (engine->getDeviceDetectionState(), State::getList);
        EXPECT_TRUE (waitForStatus (0));
    }
}

TEST_F (DeviceDetectionDfu, NoDeviceAnUnusableToolOrOneThatFailsSendDetectionBackToTheList)
{
    struct Case { const char* standInCase; bool toolPresent; const char* reported; };
    const Case cases[] = {
        { "none", true, nullptr },
        { "runtime", true, nullptr },
        { "usb-error", true, "exit code 74" },
        { "device", false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.standInCase) + (c.toolPresent ? "" : ", tool missing"));
        TearDown();
        SetUp();

        ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", c.standInCase);
        createService (c.toolPresent ? tool.executable : tool.folder.getChildFile ("absent"));
        const auto reportsBefore = generalErrors();
        startEngine();

        // The check runs and detection comes back round to it (through the
        // listing, which takes a moment only), twice.
        int statusTwoWrites = 0;
        MivuProperties watcher;
        watcher.wrap (runtimeRoot.getChildWithName ("Mivu"));
        watcher.onConnectionStatusChange = [&] (MivuProperties::ConnectionStatus s) { statusTwoWrites += s == 2 ? 1 : 0; };
        watcher.startListening();

        for (int round = 0; round < 2; ++round)
        {
            EXPECT_TRUE (waitForState (State::startDfuCheck, 5000));
            EXPECT_TRUE (mivutest::pumpUntil ([&] { return engine->getDeviceDetectionState() != State::startDfuCheck; }, 5000));
        }
        EXPECT_TRUE (waitForState (State::startDfuCheck, 15000));
        EXPECT_EQ (statusTwoWrites, 0);
        EXPECT_EQ (connectedStatus(), 0);

        if (c.reported != nullptr)
        {
            EXPECT_TRUE (mivutest::pumpUntil ([&]
            {
                const auto errors = MivuProperties::getCommsErrors();
                for (int i = (int) reportsBefore; i < errors.size(); ++i)
                    if (errors[i].contains (c.reported))
                        return true;
                return false;
            }, 5000));
        }
    }
}
