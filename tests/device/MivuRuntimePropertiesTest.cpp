#include "device/MivuRuntimeProperties.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <thread>

namespace
{
    struct MivuRuntimeTree : ::testing::Test
    {
        MivuRuntimeTree()
        {
            owner.init (runtimeRoot, true);
            tree = owner.getValueTree();
        }

        juce::ValueTree runtimeRoot { "Runtime" };
        MivuRuntimeProperties owner;
        juce::ValueTree tree;
    };

    bool onMessageThread()
    {
        return juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
}

TEST_F (MivuRuntimeTree, DefaultsWithTheStatusPosted)
{
    ASSERT_EQ (tree.getParent(), runtimeRoot);
    EXPECT_EQ (tree.getType().toString(), "MivuRuntime");
    EXPECT_EQ (tree.getProperty ("firmwareUploadRunning"), juce::var (false));
    EXPECT_EQ (tree.getProperty ("firmwareUploadProgress").toString(), "0,0");
    EXPECT_EQ (tree.getProperty ("usingLegacyCommsFormat"), juce::var (false));
    EXPECT_TRUE (tree.hasProperty ("onConnectedDeviceSongNameReceivedId"));
    EXPECT_FALSE (tree.hasProperty ("serialPortName"));
    EXPECT_FALSE (tree.hasProperty ("firmwareUploadStatus")) << "the Idle write is posted";

    ASSERT_TRUE (mivutest::pumpUntil ([this] { return tree.hasProperty ("firmwareUploadStatus"); }, 2000));
    EXPECT_EQ (tree.getProperty ("firmwareUploadStatus").toString(), "Idle");

    // A second wrapper finds the tree and writes no defaults.
    tree.setProperty ("firmwareUploadProgress", "4,5", nullptr);
    MivuRuntimeProperties other;
    other.init (runtimeRoot, true);
    EXPECT_EQ (other.getValueTree(), tree);
    EXPECT_EQ (runtimeRoot.getNumChildren(), 1);
    EXPECT_EQ (tree.getProperty ("firmwareUploadProgress").toString(), "4,5");
}

TEST_F (MivuRuntimeTree, ProgressTextsGiveTwoNumbers)
{
    MivuRuntimeProperties listener;
    listener.wrap (runtimeRoot);
    std::vector<std::pair<int, int>> heard;
    listener.onFirmwareUploadProgressChange = [&heard] (juce::int16 a, juce::int16 b) { heard.emplace_back (a, b); };
    listener.startListening();

    const std::pair<const char*, std::pair<int, int>> rows[] = {
        { "", { 0, 0 } }, { "5", { 5, 0 } }, { "1,2,3", { 1, 2 } }, { "a,7", { 0, 7 } },
        { "12x,-4", { 12, -4 } }, { "70000,1", { 4464, 1 } },
    };
    for (const auto& [text, expected] : rows)
    {
        heard.clear();
        tree.setProperty ("firmwareUploadProgress", text, nullptr);
        ASSERT_EQ (heard.size(), 1u) << text;
        EXPECT_EQ (heard.front(), expected) << "'" << text << "'";
    }
}

TEST_F (MivuRuntimeTree, StatusFromAWorkerReachesOtherWrappersOnTheMessageThread)
{
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return tree.hasProperty ("firmwareUploadStatus"); }, 2000));

    MivuRuntimeProperties writer;
    writer.wrap (runtimeRoot);
    std::vector<juce::String> writerHeard;
    writer.onFirmwareUploadStatusChange = [&writerHeard] (juce::String s) { writerHeard.push_back (s); };
    writer.startListening();

    MivuRuntimeProperties listener;
    listener.wrap (runtimeRoot);
    std::vector<juce::String> heard;
    bool allOnMessageThread = true;
    listener.onFirmwareUploadStatusChange = [&] (juce::String s)
    {
        allOnMessageThread = allOnMessageThread && onMessageThread();
        heard.push_back (s);
    };
    listener.startListening();

    const std::vector<juce::String> statuses { MivuRuntimeProperties::FirmwareUploadStatusDownloadingUpdate,
                                               MivuRuntimeProperties::FirmwareUploadStatusExtractingUpdate,
                                               MivuRuntimeProperties::FirmwareUploadStatusUploading };
    std::thread service ([&]
    {
        for (const auto& s : statuses)
            writer.setFirmwareUploadStatus (s);
    });
    service.join();

    EXPECT_TRUE (heard.empty()) << "nothing lands before the message loop runs";
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return heard.size() == statuses.size(); }, 2000));
    mivutest::pumpFor (20);

    // Each delivery reads the value current when it runs, so all posted
    // writes land before the first delivery does.
    EXPECT_TRUE (allOnMessageThread);
    EXPECT_EQ (heard, std::vector<juce::String> (3, "Uploading Firmware"));
    EXPECT_EQ (tree.getProperty ("firmwareUploadStatus").toString(), "Uploading Firmware");
    EXPECT_TRUE (writerHeard.empty());

    // The same text again is no change.
    heard.clear();
    writer.setFirmwareUploadStatus ("Uploading Firmware");
    mivutest::pumpFor (30);
    EXPECT_TRUE (heard.empty());
}

TEST_F (MivuRuntimeTree, StatusDeliveryUsesTheCallbackAndValueOfItsOwnTime)
{
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return tree.hasProperty ("firmwareUploadStatus"); }, 2000));

    MivuRuntimeProperties listener;
    listener.wrap (runtimeRoot);
    listener.startListening();

    tree.setProperty ("firmwareUploadStatus", "Downloading Update", nullptr); // dispatched, delivery posted
    std::vector<juce::String> heard;
    listener.onFirmwareUploadStatusChange = [&heard] (juce::String s) { heard.push_back (s); };
    tree.setProperty ("firmwareUploadStatus", "Upload Failed", nullptr);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return heard.size() == 2; }, 2000));
    EXPECT_EQ (heard, std::vector<juce::String> (2, "Upload Failed"));
}

TEST_F (MivuRuntimeTree, PostedCallsToADestroyedWrapperDoNothing)
{
    ASSERT_TRUE (mivutest::pumpUntil ([this] { return tree.hasProperty ("firmwareUploadStatus"); }, 2000));

    MivuRuntimeProperties listener;
    listener.wrap (runtimeRoot);
    std::vector<juce::String> heard;
    listener.onFirmwareUploadStatusChange = [&heard] (juce::String s) { heard.push_back (s); };
    listener.startListening();

    // A dialog's wrapper posts a status and closes before the loop runs.
    {
        auto dialog = std::make_unique<MivuRuntimeProperties>();
        dialog->wrap (runtimeRoot);
        std::thread ([&dialog] { dialog->setFirmwareUploadStatus ("Upload Failed"); }).join();
    }

    // A listener that goes away with its delivery still queued.
    {
        auto closing = std::make_unique<MivuRuntimeProperties>();
        closing->wrap (runtimeRoot);
        bool called = false;
        closing->onFirmwareUploadStatusChange = [&called] (juce::String) { called = true; };
        closing->startListening();
        tree.setProperty ("firmwareUploadStatus", "Downloading Update", nullptr);
        closing.reset();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! heard.empty(); }, 2000));
        EXPECT_FALSE (called);
    }

    mivutest::pumpFor (30);
    EXPECT_EQ (tree.getProperty ("firmwareUploadStatus").toString(), "Downloading Update");
    EXPECT_EQ (heard, std::vector<juce::String> { "Downloading Update" });
}

TEST_F (MivuRuntimeTree, WorkerWritesLandOnTheMessageThread)
{
    MivuRuntimeProperties engine;
    engine.wrap (runtimeRoot);
    std::vector<std::string> log;
    bool allOnMessageThread = true;
    engine.onFirmwareUploadRunningChange = [&] (bool running)
    {
        allOnMessageThread = allOnMessageThread && onMessageThread();
        log.push_back (running ? "running" : "stopped");
    };
    engine.onFirmwareUpdateInfoDownloadedChange = [&] (bool downloaded)
    {
        allOnMessageThread = allOnMessageThread && onMessageThread();
        log.push_back (downloaded ? "info" : "no info");
    };
    engine.onFirmwareUploadLog = [&]
    {
        allOnMessageThread = allOnMessageThread && onMessageThread();
        log.push_back ("log");
    };
    engine.startListening();

    MivuRuntimeProperties service;
    service.wrap (runtimeRoot);

    std::thread worker ([&service]
    {
        service.setFirmwareUpdateInfoDownloaded (true);
        service.setFirmwareUploadRunning (true);
        service.toggleFirmwareUploadLog();
        service.toggleFirmwareUploadLog();
        service.setFirmwareUploadRunning (true);  // a new upload while the flag stands
        service.setFirmwareUploadRunning (false);
        service.setFirmwareUploadRunning (false); // unchanged: nobody told
    });
    worker.join();

    EXPECT_TRUE (log.empty());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return log.size() >= 6; }, 2000));
    mivutest::pumpFor (30);
    EXPECT_TRUE (allOnMessageThread);
    EXPECT_EQ (log, (std::vector<std::string> { "info", "running", "log", "log", "running", "stopped" }));
    EXPECT_TRUE (service.getOnlyNotifyOnChange());
}

TEST_F (MivuRuntimeTree, DirectWritesAndIgnoredIds)
{
    MivuRuntimeProperties listener;
    listener.wrap (runtimeRoot);
    std::vector<std::string> log;
    listener.onSerialPortNameChange = [&log] (juce::String s) { log.push_back ("port=" + s.toStdString()); };
    listener.onConnectedDeviceSongNameReceived = [&log] (juce::String s) { log.push_back ("song=" + s.toStdString()); };
    listener.onUsingLegacyCommsFormatChange = [&log] (bool b) { log.push_back (b ? "legacy" : "current"); };
    listener.onFirmwareUpdateInfoDownloadedChange = [&log] (bool b) { log.push_back (b ? "info" : "noinfo"); };
    listener.onFirmwareUploadCancel = [&log] { log.push_back ("cancel"); };
    listener.startListening();

    MivuRuntimeProperties engine;
    engine.wrap (runtimeRoot);
    engine.onSerialPortNameChange = [&log] (juce::String) { log.push_back ("engine heard its own write"); };
    engine.startListening();

    engine.setSerialPortName ("/dev/ttyACM0");
    engine.setOnConnectedDeviceSongName ("Groove");
    engine.setValue<bool> (true, MivuRuntimeProperties::UsingLegacyCommsFormatId, false);
    engine.setValue<bool> (true, MivuRuntimeProperties::FirmwareUpdateInfoDownloadedId, false);
    engine.toggleValue (MivuRuntimeProperties::FirmwareUploadCancelTriggerPropertyId, false);
    for (const char* ignored : { "firmwareUploadError", "initialSongScanComplete", "SaveEditBufferToggle", "other" })
        tree.setProperty (ignored, 1, nullptr);

    EXPECT_EQ (log, (std::vector<std::string> { "port=/dev/ttyACM0", "song=Groove", "legacy", "info", "cancel" }));
}
