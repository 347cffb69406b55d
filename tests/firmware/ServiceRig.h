#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "firmware/FirmwareUpdaterService.h"
#include "tests/firmware/FirmwareFixtures.h"
#include "tests/firmware/StandInDfuTool.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace firmwaretest
{
    // True when each line of `expected` begins a line of `texts`, in this
    // order (other lines between).
    inline testing::AssertionResult inOrder (const juce::StringArray& texts, const juce::StringArray& expected)
    {
        int next = 0;
        for (auto& text : texts)
            if (next < expected.size() && text.startsWith (expected[next]))
                ++next;
        if (next == expected.size())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "missing \"" << expected[next] << "\" in order in:\n"
                                           << texts.joinIntoString ("\n");
    }

    // The update service against real parts: its data folder, the run-time
    // trees, stand-in tools at configured paths, a local cloud host with a
    // feed and bundles, and a fake engine on the message thread. The waits
    // run at a twentieth of their length (a divisor of 0: in real time).
    struct ServiceRig
    {
        explicit ServiceRig (int initialStatus = MivuProperties::connected, int sleepDivisor = 20)
            : scaledSleep (sleepDivisor <= 0 ? FirmwareUpdaterUtility::SleepFunction()
                                             : [sleepDivisor] (int ms) { juce::Thread::sleep (juce::jmax (1, ms / sleepDivisor)); })
        {
            FirmwareUpdaterService::resetInstance();
            device.init (runtime, true);
            deviceRuntime.init (runtime, true);
            device.startListening();
            deviceRuntime.startListening();
            setStatus (initialStatus);

            // The fake engine: firmware-update mode 100 ms after it is asked
            // for, the link closed while a serial tool runs and reopened
            // after, and a detection that finds the device unless it is gone.
            device.onDfuMode = [this]
            {
                ++dfuModeRequests;
                juce::Timer::callAfterDelay (100, [this, alive = alive] { if (*alive) setStatus (MivuProperties::inDfuMode); });
            };
            device.onRestart = [this] { ++restarts; };
            device.onStartDeviceDetection = [this]
            {
                ++detections;
                filesFlashedAtDetections.push_back (dfu.receivedFiles().size());
                if (! deviceGone)
                    setStatus (MivuProperties::connected);
            };
            deviceRuntime.onFirmwareUploadRunningChange = [this] (bool running)
            {
                runningWrites.add (running);
                setStatus (running ? MivuProperties::disconnected : MivuProperties::connected);
            };
            runtime.addListener (&statusRecorder);

            service = &FirmwareUpdaterService::getInstance (appData.folder, juce::ValueTree ("MivuApp"), runtime);
            drain();
            statuses.clear();  // the trees' own initial "Idle"
            service->setUtilityPath (FirmwareUpdaterService::dfuUtil, dfu.executable);
            service->setUtilityPath (FirmwareUpdaterService::esp32Programmer, esp32.executable);
            service->setUtilityPath (FirmwareUpdaterService::capsense, touch.executable);
            dfu.setListingCase ("device");
            service->setFeedUrl (juce::URL (server.urlFor (feedPath)));
        }

        ~ServiceRig()
        {
            *alive = false;
            FirmwareUpdaterService::resetInstance();
            drain();
            runtime.removeListener (&statusRecorder);
        }

        void setStatus (int status)
        {
            device.setValue<int> (status, MivuProperties::ConnectionStatusPropertyId, false);
        }

        // Runs every call posted so far.
        static void drain()
        {
            auto done = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([done] { *done = true; });
            mivutest::pumpUntil ([done] { return *done; }, 30000);
        }

        // Waits for the pass to end, then for what it posted.
        bool waitForPass()
        {
            mivutest::pumpUntilOrFor ([this] { return service->isThreadRunning(); }, 2000);
            const bool ended = mivutest::pumpUntil ([this] { return ! service->isThreadRunning(); }, 120000);
            drain();
            return ended;
        }

        // The log's texts without their times, in order.
        juce::StringArray logTexts() const
        {
            juce::StringArray texts;
            for (auto& line : juce::StringArray::fromLines (service->getUploadLog()))
                if (line.isNotEmpty())
                    texts.add (line.fromFirstOccurrenceOf (" - ", false, false));
            return texts;
        }

        // Publishes a feed with one item per bundle, each with its real
        // length and digest unless told otherwise.
        struct Item
        {
            juce::String version {};
            juce::MemoryBlock bundle {};
            juce::String sha256 {};   // empty: the bundle's real digest
            juce::String length {};   // empty: the bundle's real length
        };

        void publishFeed (const std::vector<Item>& items, const juce::String& extraChannelXml = {})
        {
            juce::String xml = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Mivu firmware</title>\n"
                               + extraChannelXml;
            for (const auto& item : items)
            {
                const auto path = "/bundles/Mivu_Fw_" + item.version + ".zip";
                server.setRoute (path, mivutest::LocalHttpServer::Response::bytes (item.bundle.getData(), item.bundle.getSize(),
                                                                                    "application/zip"));
                xml << "<item><title>" << item.version << "</title><pubDate>2023-02-01T10:00:00Z</pubDate>"
                    << "<releaseNotesLink>https://example.com/notes</releaseNotesLink>"
                    << "<enclosure version=\"" << item.version << "\" url=\"" << server.urlFor (path) << "\" length=\""
                    << (item.length.isNotEmpty() ? item.length : juce::String ((juce::int64) item.bundle.getSize()))
                    << "\" sha256=\"" << (item.sha256.isNotEmpty() ? item.sha256 : sha256Of (item.bundle)) << "\"/></item>\n";
            }
            xml << "</channel></rss>\n";
            server.setRoute (feedPath, mivutest::LocalHttpServer::Response::text (200, xml, "application/xml"));
        }

        static juce::MemoryBlock bundleOf (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& files)
        {
            return zipOf (files);
        }

        static juce::MemoryBlock hexImage() { return textBlock (FirmwareImage::twoSegments().text); }

        // The full bundle: a HEX image, a touch image, an ESP32 archive, a
        // change log and an entry in a sub-folder. By name the touch image
        // comes before the ESP32 archive.
        static juce::MemoryBlock fullBundle()
        {
            return zipOf ({ { "Mivu_Fw_0.16.0.hex", hexImage() },
                            { "Mivu_touch_0.16.0.cyacd", textBlock (":0000000000\n") },
                            { "esp32_fw_0.16.0.zip", zipOf ({ { "app.bin", textBlock ("esp32") } }) },
                            { "CHANGELOG.md", textBlock ("# 0.16.0\n") },
                            { "docs/notes.txt", textBlock ("notes") } });
        }

        juce::File logFile() const { return appData / "FWUpdateLog.txt"; }

        inline static const juce::String feedPath { "/firmware/appcast_fw.xml" };

        TempFolder appData { "mivu-service" };
        juce::ValueTree runtime { "Runtime" };
        MivuProperties device;
        MivuRuntimeProperties deviceRuntime;
        mivutest::StandInDfuTool dfu;
        mivutest::StandInFlashTool esp32 { "quorvent_esp32_programmer" };
        mivutest::StandInFlashTool touch { "mivu_capsense_bootloader" };
        mivutest::LocalHttpServer server;
        FirmwareUpdaterUtility::ScopedSleepFunction scaledSleep;
        FirmwareUpdaterService* service = nullptr;

        // Every status write as it lands (the wrapper's callback reports only
        // the value current when its posted call runs).
        struct StatusRecorder : juce::ValueTree::Listener
        {
            explicit StatusRecorder (juce::StringArray& s) : statuses (s) {}
            void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override
            {
                if (id == MivuRuntimeProperties::FirmwareUploadStatusPropertyId)
                    statuses.add (tree[id].toString());
            }
            juce::StringArray& statuses;
        };

        juce::StringArray statuses;
        StatusRecorder statusRecorder { statuses };
        juce::Array<bool> runningWrites;
        int restarts = 0, dfuModeRequests = 0, detections = 0;
        std::vector<int> filesFlashedAtDetections;  // by the DFU tool, at each detection
        bool deviceGone = false;
        juce::String port { "/dev/ttyACM0" };
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    };
}
