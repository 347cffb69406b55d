#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "firmware/FirmwareUpdaterService.h"
#include "gui/firmware/FirmwareUploadStatusLog.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace mivutest
{
    // The real firmware service over the test trees, its feed on a local
    // server whose bundles are missing, so every requested update fails at
    // its download (after asking for the bundle of the version requested).
    struct FirmwareServiceFixture : public ::testing::Test
    {
        inline static const juce::String feedPath { "/firmware/appcast_fw.xml" };

        FirmwareServiceFixture()
        {
            FirmwareUpdaterService::resetInstance();
            device.wrap (trees.runtimeRoot);
            deviceRuntime.wrap (trees.runtimeRoot);
            deviceRuntime.onFirmwareUploadCancel = [this] { ++cancels; };
            device.onStartDeviceDetection = [this] { ++detections; };
            device.startListening();
            deviceRuntime.startListening();
            deviceRuntime.setSerialPortName ("/dev/ttyACM7");
            service = &FirmwareUpdaterService::getInstance (appData, juce::ValueTree ("MivuApp"), trees.runtimeRoot);
            drain();
            service->setFeedUrl (juce::URL (server.urlFor (feedPath)));
        }

        ~FirmwareServiceFixture() override
        {
            closeUploadWindows();
            FirmwareUpdaterService::resetInstance();
            drain();
            appData.deleteRecursively();
        }

        static void drain()
        {
            auto done = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([done] { *done = true; });
            mivutest::pumpUntil ([done] { return *done; }, 30000);
        }

        void publishFeed (const juce::StringArray& versions)
        {
            juce::String xml = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Mivu firmware</title>\n";
            for (const auto& version : versions)
                xml << "<item><title>" << version << "</title><pubDate>2023-02-01T10:00:00Z</pubDate>"
                    << "<enclosure version=\"" << version << "\" url=\"" << server.urlFor (bundlePath (version))
                    << "\" length=\"100\" sha256=\"00\"/></item>\n";
            xml << "</channel></rss>\n";
            server.setRoute (feedPath, mivutest::LocalHttpServer::Response::text (200, xml, "application/xml"));
        }

        static juce::String bundlePath (const juce::String& version) { return "/bundles/Mivu_Fw_" + version + ".zip"; }

        // One pass of the service with nothing requested: it reads the feed.
        void readFeed (const juce::StringArray& versions)
        {
            publishFeed (versions);
            service->startThread();
            waitForPass();
        }

        bool waitForPass()
        {
            mivutest::pumpUntilOrFor ([this] { return service->isThreadRunning(); }, 1000);
            const bool ended = mivutest::pumpUntil ([this] { return ! service->isThreadRunning(); }, 30000);
            drain();
            return ended;
        }

        size_t bundleRequests (const juce::String& version) const
        {
            return server.getRequestsFor (bundlePath (version)).size();
        }

        juce::String status() const { return trees.deviceRuntime()[MivuRuntimeProperties::FirmwareUploadStatusPropertyId].toString(); }

        static juce::Array<juce::DialogWindow*> uploadWindows()
        {
            juce::Array<juce::DialogWindow*> windows;
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* w = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (w->getName() == FirmwareUploadStatusLog::windowTitle)
                        windows.add (w);
            return windows;
        }

        static void closeUploadWindows()
        {
            for (auto* w : uploadWindows())
                w->exitModalState (0);
            mivutest::pumpUntil ([] { return uploadWindows().isEmpty(); }, 5000);
        }

        mivutest::TestTrees trees;
        juce::File appData = mivutest::makeUniqueTempFolder ("mivu-fwscreens");
        mivutest::LocalHttpServer server;
        FirmwareUpdaterService* service = nullptr;
        MivuProperties device;
        MivuRuntimeProperties deviceRuntime;
        int cancels = 0, detections = 0;
    };

}
