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

    // The firmware update service (or the dialog) fires the trigger, and the
    // walk starts again, here on a port that has appeared meanwhile.
    setPorts ({ "/dev/ttyACM0" });
    auto tree = device();
    tree.setProperty ("triggerStartDeviceDetection", ! (bool) tree.getProperty ("triggerStartDeviceDetection"), nullptr);
    EXPECT_NE (engine->getDeviceDetectionState(), State::deviceInDfuMode);
    EXPECT_TRUE (waitForStatus (0));
    EXPECT_TRUE (waitForState (State::waitingForOpenToComplete));
    EXPECT_TRUE (waitForCall (*serial, "open"));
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

    // After each check detection walks to this port and waits there for the
    // fake link, so the check's own thread is never started meanwhile.
    setPorts ({ "/dev/ttyACM0" });
    startEngine();
    holdDetection();

    int statusTwoWrites = 0;
    MivuProperties watcher;
    watcher.wrap (device());
    watcher.onConnectionStatusChange = [&] (MivuProperties::ConnectionStatus s) { statusTwoWrites += s == 2 ? 1 : 0; };
    watcher.startListening();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.standInCase) + (c.toolPresent ? "" : ", tool missing"));
        ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", c.standInCase);
        // The check's thread is idle: detection never reaches the check.
        FirmwareUpdaterService::resetInstance();
        createService (c.toolPresent ? tool.executable : tool.folder.getChildFile ("absent"));
        const auto reportsBefore = generalErrors();

        // One check, as its thread runs it when detection signals it.
        engine->setDeviceDetectionState (State::checkDfuMode);
        engine->checkForDfuMode();
        // The restart it posts enables detection again, which walks the ports.
        EXPECT_TRUE (waitForState (State::waitingForOpenToComplete));
        EXPECT_TRUE (engine->detectionEnabled);

        EXPECT_EQ (statusTwoWrites, 0);
        EXPECT_EQ (connectedStatus(), 0);

        const auto errors = MivuProperties::getCommsErrors();
        bool reported = false;
        for (int i = (int) reportsBefore; i < errors.size(); ++i)
            reported = reported || (c.reported != nullptr && errors[i].contains (c.reported));
        EXPECT_EQ (reported, c.reported != nullptr) << errors.joinIntoString ("\n");
    }
}

TEST_F (DeviceDetectionDfu, ChecksTakeAnEmptyListingAgainUntilADeviceAppearsOnUsb)
{
    ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", "none");
    mivutest::ScopedTempFolder usb ("mivu-detection-usb");
    ASSERT_TRUE (usb.folder.getChildFile ("001").createDirectory());

    setPorts ({ "/dev/ttyACM0" });
    startEngine();
    holdDetection();
    engine->dfuListingCache = std::make_unique<DfuListingCache> (usb.folder);
    createService (tool.executable);

    // Each one as its thread runs it when detection signals it.
    auto check = [&]
    {
        engine->setDeviceDetectionState (State::checkDfuMode);
        engine->checkForDfuMode();
    };

    for (int i = 0; i < 3; ++i)
    {
        check();
        EXPECT_TRUE (waitForState (State::waitingForOpenToComplete));
        holdDetection();
    }
    EXPECT_EQ (tool.runs().size(), 1u);

    // The device comes back in firmware-update mode, on a USB node of its own.
    tool.setListingCase ("device");
    ASSERT_TRUE (usb.folder.getChildFile ("001/004").create());
    check();
    EXPECT_EQ (engine->getDeviceDetectionState(), State::deviceInDfuMode);
    EXPECT_TRUE (waitForStatus (2));
    EXPECT_EQ (tool.runs().size(), 2u);
}

// Slow: the tool's listing hangs until its time limit.
class DeviceDetectionDfuE2E : public DeviceDetectionDfu {};

TEST_F (DeviceDetectionDfuE2E, ListingThatHangsEndsWithinTheTeardownsWaitForTheCheck)
{
    ScopedEnvironment standInCase ("MIVU_STANDIN_DFU_CASE", "hang");
    createService (tool.executable);
    startEngine();
    ASSERT_TRUE (waitForState (State::checkDfuMode, 5000));
    // The state comes first; on a busy machine the check's thread may not
    // have started the tool yet, and a teardown before that has nothing to
    // wait for.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! tool.runs().empty(); }, 30000));

    // The engine waits 5000 ms for the check's thread: the listing has to
    // end by itself before that, or the thread would be cut off mid-run.
    const auto reportsBefore = generalErrors();
    engine.reset();

    const auto errors = MivuProperties::getCommsErrors();
    bool stoppedByItsLimit = false;
    for (int i = (int) reportsBefore; i < errors.size(); ++i)
        stoppedByItsLimit = stoppedByItsLimit || errors[i].contains ("did not finish within 4000 ms");
    EXPECT_TRUE (stoppedByItsLimit) << errors.joinIntoString ("\n");
}
