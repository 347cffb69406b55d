#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "firmware/FirmwareUpdaterService.h"
#include "gui/firmware/FirmwareIconElement.h"
#include "gui/firmware/FirmwareUpdateAvailable.h"
#include "gui/firmware/FirmwareUploadStatus.h"
#include "gui/firmware/FirmwareUploadStatusLog.h"
#include "gui/firmware/FirmwareVersionText.h"
#include "gui/firmware/FirmwareWarningDialog.h"
#include "gui/firmware/FwUpdateQueryDialog.h"
#include "gui/main/MainComponent.h"
#include "gui/widgets/MivuColors.h"
#include "tests/gui/FirmwareServiceFixture.h"
#include "tests/gui/LayerTestHost.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTrees.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{
    using FirmwareScreens = mivutest::FirmwareServiceFixture;

    const juce::Colour hostColour (0xff3050a0);
    const juce::Colour card = MivuColors::InfoDialogBackground;

    struct Host : public mivutest::LayerTestHost
    {
        void paint (juce::Graphics& g) override { g.fillAll (hostColour); }
    };

    juce::Point<int> centreOf (juce::Component& host, juce::Component& c)
    {
        return host.getLocalArea (&c, c.getLocalBounds()).getCentre();
    }

    // A status dialog, which requests an update as it is made, in a window.
    struct StatusDialogOnScreen
    {
        explicit StatusDialogOnScreen (juce::ValueTree runtimeRoot)
            : dialog (new FirmwareUploadStatus (runtimeRoot)), alive (dialog)
        {
            host.addDialog (dialog);
        }

        Host host;
        mivutest::ScreenTestWindow window { host, 975, 665, hostColour };
        FirmwareUploadStatus* dialog;
        juce::Component::SafePointer<FirmwareUploadStatus> alive;
    };
}

//==============================================================================
TEST_F (FirmwareScreens, StatusDialogRequestsTheNewestVersionAndFollowsTheStatusToTheEnd)
{
    readFeed ({ "0.15.2", "0.16.0", "0.9.9" });
    ASSERT_EQ (service->getLatestVersion(), "0.16.0");

    StatusDialogOnScreen screen (trees.runtimeRoot);
    auto& host = screen.host;
    auto& window = screen.window;
    auto* dialog = screen.dialog;
    auto& alive = screen.alive;
    ASSERT_TRUE (window.waitUntilShown());

    // The feed's newest version is requested; its bundle is missing here.
    ASSERT_TRUE (waitForPass());
    EXPECT_EQ (bundleRequests ("0.16.0"), 1u);
    EXPECT_EQ (bundleRequests ("0.15.2"), 0u);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return dialog->state == FirmwareUploadStatus::failed; }, 5000));
    EXPECT_EQ (dialog->actionButton.getButtonText(), "TRY AGAIN");
    EXPECT_TRUE (dialog->actionButton.isVisible());
    EXPECT_TRUE (dialog->closeButton.isVisible());
    EXPECT_GT (mivutest::countPixels (window.captureSettled(), dialog->dotsArea.toNearestInt().expanded (10),
                                      FirmwareUploadStatus::failedDotColour, 8), 40);
    window.keepScreenshot ("failed");

    // "TRY AGAIN" asks again and hides itself at once; the failure stays shown.
    // (Called directly: the service's next status would arrive while xdotool runs.)
    dialog->actionButton.onClick();
    EXPECT_FALSE (dialog->actionButton.isVisible());
    EXPECT_EQ (dialog->state, FirmwareUploadStatus::failed);
    ASSERT_TRUE (waitForPass());
    EXPECT_EQ (bundleRequests ("0.16.0"), 2u);

    // A success written from another thread, as the service writes it.
    std::thread ([this] { deviceRuntime.setFirmwareUploadStatus (MivuRuntimeProperties::FirmwareUploadStatusSuccess); }).join();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return dialog->state == FirmwareUploadStatus::succeeded; }, 5000));
    EXPECT_EQ (dialog->actionButton.getButtonText(), "LET'S PLAY");
    EXPECT_TRUE (dialog->actionButton.isVisible());
    EXPECT_GT (mivutest::countPixels (window.captureSettled(), dialog->dotsArea.toNearestInt().expanded (10),
                                      FirmwareUploadStatus::succeededDotColour, 8), 40);
    window.keepScreenshot ("succeeded");

    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (centreOf (host, dialog->actionButton))));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return alive == nullptr || ! alive->isVisible(); }, 5000));
    EXPECT_EQ (bundleRequests ("0.16.0"), 2u) << "closing requests nothing";
}

TEST_F (FirmwareScreens, StatusDialogCannotBeLeftWhileUpdatingAndGoesBackToUpdatingOnAnyOtherText)
{
    readFeed ({ "0.16.0" });
    Host host;
    mivutest::ScreenTestWindow window (host, 975, 665, hostColour);
    auto* dialog = new FirmwareUploadStatus (trees.runtimeRoot);
    host.addDialog (dialog);
    ASSERT_TRUE (window.waitUntilShown());
    ASSERT_TRUE (waitForPass());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return dialog->state == FirmwareUploadStatus::failed; }, 5000));

    for (auto text : { "Idle", "Downloading Update", "Uploading Firmware", "Upload Canceled", "something else",
                       "Finishing Upload Before Quit" })
    {
        SCOPED_TRACE (text);
        deviceRuntime.setFirmwareUploadStatus (MivuRuntimeProperties::FirmwareUploadStatusFailed);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return dialog->state == FirmwareUploadStatus::failed; }, 5000));
        deviceRuntime.setFirmwareUploadStatus (text);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return dialog->state == FirmwareUploadStatus::updating; }, 5000));
        EXPECT_FALSE (dialog->actionButton.isVisible());
        EXPECT_FALSE (dialog->closeButton.isVisible());
        // A quit that waits for the file being flashed says so.
        EXPECT_EQ (dialog->quitWaiting, juce::String (text) == MivuRuntimeProperties::FirmwareUploadStatusFinishingBeforeQuit);
    }

    // No outside click closes it while it updates.
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen ({ 10, 10 })));
    EXPECT_TRUE (dialog->isVisible());
    window.captureSettled();
    window.keepScreenshot ("updating");
}

TEST_F (FirmwareScreens, StatusDialogWithoutACloudHostEndsFailedWithItsCloseButton)
{
    service->setFeedUrl ({});
    StatusDialogOnScreen screen (trees.runtimeRoot);
    ASSERT_TRUE (screen.window.waitUntilShown());

    ASSERT_TRUE (waitForPass());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return screen.dialog->state == FirmwareUploadStatus::failed; }, 5000));
    EXPECT_TRUE (service->getUploadLog().contains ("Unable to download FW Update info - no cloud host set"));
    EXPECT_TRUE (screen.dialog->closeButton.isVisible());
    screen.window.captureSettled();
    screen.window.keepScreenshot ("no-host");

    ASSERT_TRUE (mivutest::xdo::click (screen.window.toScreen (centreOf (screen.host, screen.dialog->closeButton))));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return screen.alive == nullptr || ! screen.alive->isVisible(); }, 5000));
}

TEST_F (FirmwareScreens, StatusDialogDotsSitAtEqualArcLengthsAndTheBrightOneWalksEvery400ms)
{
    Host host;
    mivutest::ScreenTestWindow window (host, 975, 665, hostColour);
    auto* dialog = new FirmwareUploadStatus (trees.runtimeRoot);
    host.addDialog (dialog);
    ASSERT_TRUE (window.waitUntilShown());

    // Without a feed the request fails at once; a status of a running
    // update brings the animation back.
    ASSERT_TRUE (waitForPass());
    deviceRuntime.setFirmwareUploadStatus (MivuRuntimeProperties::FirmwareUploadStatusUploading);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return dialog->state == FirmwareUploadStatus::updating; }, 5000));

    // 975 x 665: the card (97.5, 125.8, 780, 413.4); the dots on a circle.
    const auto area = dialog->dotsArea;
    EXPECT_NEAR (area.getWidth(), 0.4f * 413.4f, 0.01f);
    EXPECT_NEAR (area.getCentreX(), 487.5f, 0.01f);
    EXPECT_NEAR (area.getCentreY(), 125.8f + 0.45f * 413.4f, 0.01f);
    ASSERT_EQ (dialog->dotCentres.size(), 8);
    EXPECT_NEAR (dialog->dotCentres[0].x, area.getCentreX(), 0.5f);
    EXPECT_NEAR (dialog->dotCentres[0].y, area.getY(), 0.5f);
    EXPECT_GT (dialog->dotCentres[2].x, area.getCentreX() + 0.4f * area.getWidth()) << "clockwise: a quarter on, the right";
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (dialog->dotCentres[i].getDistanceFrom (dialog->dotCentres[(i + 1) % 8]),
                     dialog->dotCentres[0].getDistanceFrom (dialog->dotCentres[1]), 1.0f) << i;
    EXPECT_EQ (dialog->actionButton.getBounds(), juce::Rectangle<int> (487 - 75, (int) (125.8f + 413.4f - 32.5f) - 17, 150, 35));

    // The bright dot, found on screen where the rotation puts it.
    auto brightAt = [&] (int index)
    {
        const auto rotation = juce::AffineTransform::rotation (FirmwareUploadStatus::dotsRotation,
                                                               dialog->dotsArea.getCentreX(), dialog->dotsArea.getCentreY());
        return dialog->dotCentres[index].transformedBy (rotation).roundToInt();
    };
    const auto dim = mivutest::composite (card, juce::Colours::white, 0.4f);

    // Through 7 and round to 0, one step a tick.
    std::vector<int> seen { dialog->currentDot };
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        if (dialog->currentDot != seen.back())
            seen.push_back (dialog->currentDot);
        return seen.size() >= 10;
    }, 20000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ (seen[i], (seen[i - 1] + 1) % 8);
    EXPECT_GT (elapsed, 9 * 400.0 * 0.7) << "no faster than its timer";

    ASSERT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
    {
        const int bright = dialog->currentDot;
        const int other = (bright + 4) % 8;
        return mivutest::pixelIs (image, brightAt (bright).x, brightAt (bright).y, juce::Colours::white, 6)
               && mivutest::pixelIs (image, brightAt (other).x, brightAt (other).y, dim, 6);
    }, 5000));

    // A resize rebuilds the centres and keeps the index.
    const int index = dialog->currentDot;
    const auto before = dialog->dotCentres;
    host.setSize (700, 500);
    EXPECT_EQ (dialog->currentDot, index);
    ASSERT_EQ (dialog->dotCentres.size(), 8);
    EXPECT_NE (dialog->dotCentres[0], before[0]);
    EXPECT_NEAR (dialog->dotCentres[0].y, dialog->dotsArea.getY(), 0.5f);
}

//==============================================================================
TEST_F (FirmwareScreens, QueryDialogCancelFiresDetectionEachTimeAndUpdateStartsFromIdle)
{
    readFeed ({ "0.16.0" });
    Host host;
    mivutest::ScreenTestWindow window (host, 975, 665, hostColour);

    auto* first = new FwUpdateQueryDialog (trees.runtimeRoot);
    host.addDialog (first);
    ASSERT_TRUE (window.waitUntilShown());
    // The card (287.5, 238.5, 400, 188): buttons 5 px either side of the centre line.
    EXPECT_EQ (first->cancelButton.getBounds(), juce::Rectangle<int> (398, 354, 85, 33));
    EXPECT_EQ (first->updateButton.getBounds(), juce::Rectangle<int> (493, 354, 85, 33));
    EXPECT_EQ (first->firstLineArea, juce::Rectangle<int> (292, 276, 390, 19));
    EXPECT_FALSE (first->closeButton.isVisible());
    const auto picture = window.captureSettled();
    EXPECT_GT (mivutest::countPixels (picture, first->firstLineArea, juce::Colours::white, 40), 30);
    EXPECT_GT (mivutest::countPixels (picture, first->secondLineArea, juce::Colours::white, 40), 30);
    window.keepScreenshot ("query");

    // Outside the card nothing happens; each CANCEL writes the negation.
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen ({ 20, 20 })));
    EXPECT_TRUE (first->isVisible());
    const juce::var before = trees.device()[MivuProperties::TriggerStartDeviceDetectionPropertyId];
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (centreOf (host, first->cancelButton))));
    EXPECT_FALSE (first->isVisible());
    EXPECT_EQ ((bool) trees.device()[MivuProperties::TriggerStartDeviceDetectionPropertyId], ! (bool) before);

    auto* second = new FwUpdateQueryDialog (trees.runtimeRoot);
    host.addDialog (second);
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (centreOf (host, second->cancelButton))));
    EXPECT_EQ ((bool) trees.device()[MivuProperties::TriggerStartDeviceDetectionPropertyId], (bool) before);
    EXPECT_EQ (detections, 2);

    // After an earlier failure, UPDATE writes "Idle" and requests the newest version.
    deviceRuntime.setFirmwareUploadStatus (MivuRuntimeProperties::FirmwareUploadStatusFailed);
    drain();
    auto* third = new FwUpdateQueryDialog (trees.runtimeRoot);
    host.addDialog (third);
    juce::StringArray statuses;
    struct Recorder : juce::ValueTree::Listener
    {
        explicit Recorder (juce::StringArray& s) : seen (s) {}
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
        {
            if (id == MivuRuntimeProperties::FirmwareUploadStatusPropertyId)
                seen.add (t[id].toString());
        }
        juce::StringArray& seen;
    } recorder (statuses);
    auto runtimeTree = trees.deviceRuntime();
    runtimeTree.addListener (&recorder);
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (centreOf (host, third->updateButton))));
    EXPECT_FALSE (third->isVisible());
    ASSERT_TRUE (waitForPass());
    runtimeTree.removeListener (&recorder);
    ASSERT_FALSE (statuses.isEmpty());
    EXPECT_EQ (statuses[0], "Idle");
    EXPECT_EQ (bundleRequests ("0.16.0"), 1u);
}

TEST_F (FirmwareScreens, OfferAndWarningShowBothVersionsAndRepaintWhenTheFeedArrives)
{
    device.setValue<juce::String> ("0.15.1", MivuProperties::FirmwareVersionId, false);
    EXPECT_EQ (FirmwareVersionText::versionLine (device),
               "Current Firmware Version: 0.15.1" + juce::String::repeatedString (" ", 17) + "Latest Available Firmware Version: ");

    Host host;
    mivutest::ScreenTestWindow window (host, 975, 665, hostColour);
    auto* offer = new FirmwareUpdateAvailable (trees.runtimeRoot);
    host.addDialog (offer);
    ASSERT_TRUE (window.waitUntilShown());

    // 975 wide: the card (97.5, 125.8, 780, 413.4).
    EXPECT_EQ (offer->titleArea, juce::Rectangle<int> (97, 163, 780, 24));
    EXPECT_EQ (offer->versionArea, juce::Rectangle<int> (98, 539 - 61, 780, 61));
    EXPECT_EQ (offer->notNowButton.getBounds().getY(), 539 - 61 - 122 + 37);
    EXPECT_EQ (offer->notNowButton.getRight() + 40, offer->getItButton.getX());
    const auto strip = offer->versionArea.withHeight (20);
    const auto beforeFeed = window.captureSettled().getClippedImage (strip);
    window.keepScreenshot ("offer-before-feed");

    readFeed ({ "0.16.0" });
    ASSERT_TRUE (window.waitForPixels ([&] (const juce::Image& image)
    {
        const auto now = image.getClippedImage (strip);
        return mivutest::countPixels (now, now.getBounds(), FirmwareVersionText::textWhite.withAlpha (1.0f), 120)
               > mivutest::countPixels (beforeFeed, beforeFeed.getBounds(), FirmwareVersionText::textWhite.withAlpha (1.0f), 120);
    }, 5000)) << "the latest version is drawn once the feed is read";
    EXPECT_TRUE (FirmwareVersionText::versionLine (device).endsWith ("Latest Available Firmware Version: 0.16.0"));
    window.keepScreenshot ("offer");

    // GET IT without a function only hides; with one it hides, then runs it.
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (centreOf (host, offer->getItButton))));
    EXPECT_TRUE (offer->isVisible()) << "nothing until the function is set";
    bool visibleWhenRun = true;
    offer->setUpdateFunction ([&] { visibleWhenRun = offer->isVisible(); });
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (centreOf (host, offer->getItButton))));
    EXPECT_FALSE (offer->isVisible());
    EXPECT_FALSE (visibleWhenRun);

    // The warning: its dismissal runs the callback, once per dismissal.
    int dismissed = 0;
    auto* warning = new FirmwareWarningDialog (trees.runtimeRoot, [&] { ++dismissed; });
    host.addDialog (warning);
    EXPECT_TRUE (warning->downloadsLink.getURL().toString (false).startsWith ("https://"));
    EXPECT_TRUE (warning->downloadsLink.getBounds().isEmpty()) << "the body has no AppBlue run";
    window.captureSettled();
    window.keepScreenshot ("warning");
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen ({ 20, 20 })));
    EXPECT_FALSE (warning->isVisible());
    EXPECT_EQ (dismissed, 1);

    // The offer's and warning's repaint is posted: a dialog gone before the
    // post runs is not touched.
    auto* late = new FirmwareWarningDialog (trees.runtimeRoot, nullptr);
    host.addDialog (late);
    service->startThread();
    host.dialogs.removeObject (late);
    EXPECT_TRUE (waitForPass());
}

TEST_F (FirmwareScreens, AVerySmallCardGivesEmptyButtonBandsNotNegativeOnes)
{
    FirmwareUpdateAvailable offer (trees.runtimeRoot);
    FirmwareWarningDialog warning (trees.runtimeRoot, nullptr);
    for (auto size : { juce::Point<int> (60, 40), juce::Point<int> (1, 1), juce::Point<int> (0, 0) })
    {
        SCOPED_TRACE (size.toString());
        offer.setBounds (0, 0, size.x, size.y);
        warning.setBounds (0, 0, size.x, size.y);
        for (auto* c : { (juce::Component*) &offer.notNowButton, (juce::Component*) &offer.getItButton })
        {
            EXPECT_GE (c->getWidth(), 0);
            EXPECT_GE (c->getHeight(), 0);
        }
        EXPECT_GE (offer.bodyArea.getHeight(), 0);
        EXPECT_GE (warning.bodyArea.getHeight(), 0);
    }
}

//==============================================================================
TEST_F (FirmwareScreens, UploadWindowCollapsesBurstsAndEndsInTheLastState)
{
    readFeed ({});
    FirmwareUploadStatusLog log (trees.runtimeRoot);
    EXPECT_EQ (log.statusLine.getText(), "Click button to download latest () firmware...") << "an empty feed";
    EXPECT_EQ (log.getWidth(), 700);
    EXPECT_EQ (log.getHeight(), 500);
    EXPECT_EQ (log.statusLine.getBounds(), juce::Rectangle<int> (0, 0, 700, 30));
    EXPECT_EQ (log.actionButton.getBounds(), juce::Rectangle<int> (175, 472, 350, 26));
    EXPECT_EQ (log.logView.getBounds(), juce::Rectangle<int> (20, 50, 660, 400));
    EXPECT_EQ (log.actionButton.getButtonText(), "Download Firmware");
    drain();
    const int refreshesBefore = log.refreshCount;

    // Through the fixture's wrapper: a wrapper's posted writes die with it.
    std::thread writer ([this]
    {
        for (int i = 0; i < 200; ++i)
        {
            switch (i % 3)
            {
                case 0: deviceRuntime.setFirmwareUploadStatus ("Uploading Firmware"); break;
                case 1: service->logMessage ("line " + juce::String (i)); break;
                default: deviceRuntime.setFirmwareUploadRunning (i % 2 == 0); break;
            }
        }
        deviceRuntime.setFirmwareUploadRunning (false);
        deviceRuntime.setFirmwareUploadStatus (MivuRuntimeProperties::FirmwareUploadStatusSuccess);
    });
    writer.join();
    drain();
    drain();

    const int refreshes = log.refreshCount - refreshesBefore;
    EXPECT_GE (refreshes, 1);
    EXPECT_LT (refreshes, 40) << "one refresh per burst, not one per write";
    std::cout << "[ figures ] 200 writes gave " << refreshes << " refreshes\n";
    EXPECT_EQ (log.statusLine.getText(), "Upload Successful");
    EXPECT_EQ (log.actionButton.getButtonText(), "Close");
    EXPECT_EQ (log.logView.getText(), service->getUploadLog());
    EXPECT_TRUE (log.logView.getText().contains ("line 196"));
    EXPECT_EQ (log.logView.getCaretPosition(), log.logView.getTotalNumChars());

    // A very small window: nothing negative.
    log.setSize (30, 20);
    EXPECT_EQ (log.actionButton.getWidth(), 16);
    EXPECT_EQ (log.logView.getWidth(), 0);
    EXPECT_EQ (log.logView.getHeight(), 0);
}

TEST_F (FirmwareScreens, UploadWindowButtonFollowsTheStateAndActsOnIt)
{
    readFeed ({ "0.16.0" });
    FirmwareUploadStatusLog log (trees.runtimeRoot);
    EXPECT_EQ (log.statusLine.getText(), "Click button to download latest (0.16.0) firmware...");

    struct Case { bool running; const char* status; const char* text; };
    const Case cases[] = {
        { false, "Idle", "Download Firmware" },
        { true, "Uploading Firmware", "Cancel Upload" },
        { true, "Upload Successful", "Cancel Upload" },
        { false, "Upload Successful", "Close" },
        { false, "Upload Failed", "Download Firmware" },
        { false, "Upload Canceled", "Download Firmware" },
    };
    auto tree = trees.deviceRuntime();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        tree.setProperty (MivuRuntimeProperties::FirmwareUploadRunningId, c.running, nullptr);
        tree.setProperty (MivuRuntimeProperties::FirmwareUploadStatusPropertyId, c.status, nullptr);
        drain();
        EXPECT_EQ (log.actionButton.getButtonText(), c.text);
        EXPECT_EQ (log.statusLine.getText(), c.status);
    }

    // "Download Firmware" requests the newest version.
    log.actionButton.triggerClick();
    drain();
    ASSERT_TRUE (waitForPass());
    EXPECT_EQ (bundleRequests ("0.16.0"), 1u);

    // "Cancel Upload" is an event each time.
    tree.setProperty (MivuRuntimeProperties::FirmwareUploadRunningId, true, nullptr);
    drain();
    ASSERT_EQ (log.actionButton.getButtonText(), "Cancel Upload");
    log.actionButton.triggerClick();
    drain();
    log.actionButton.triggerClick();
    drain();
    EXPECT_EQ (cancels, 2);
    tree.setProperty (MivuRuntimeProperties::FirmwareUploadRunningId, false, nullptr);
}

TEST_F (FirmwareScreens, UploadWindowOpensAsItsOwnWindowAndCloseDeletesIt)
{
    readFeed ({ "0.16.0" });
    auto* content = FirmwareUploadStatusLog::openWindow (trees.runtimeRoot, nullptr);
    juce::Component::SafePointer<FirmwareUploadStatusLog> alive (content);
    auto windows = uploadWindows();
    ASSERT_EQ (windows.size(), 1);
    auto* window = windows.getFirst();
    EXPECT_EQ (window->getContentComponent(), content);
    EXPECT_EQ (content->getWidth(), 700);
    EXPECT_EQ (content->getHeight(), 500);
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    EXPECT_EQ (window->getBackgroundColour(), FirmwareUploadStatusLog::windowBackground);

    auto tree = trees.deviceRuntime();
    tree.setProperty (MivuRuntimeProperties::FirmwareUploadStatusPropertyId, "Upload Successful", nullptr);
    drain();
    ASSERT_EQ (content->actionButton.getButtonText(), "Close");
    content->actionButton.triggerClick();
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return alive == nullptr && uploadWindows().isEmpty(); }, 5000));
}

TEST_F (FirmwareScreens, UploadWindowScreenshotWithALogAndItsDropOverlay)
{
    readFeed ({ "0.16.0" });
    for (auto text : { "Uploading Firmware", "Putting Mivu into DFU mode", "Flashing Mivu_Fw_0.16.0.hex", "Upload Successful" })
        service->logMessage (text);
    trees.deviceRuntime().setProperty (MivuRuntimeProperties::FirmwareUploadStatusPropertyId, "Upload Successful", nullptr);
    drain();

    FirmwareUploadStatusLog log (trees.runtimeRoot);
    mivutest::ScreenTestWindow window (log, 700, 500, FirmwareUploadStatusLog::windowBackground);
    ASSERT_TRUE (window.waitUntilShown());
    log.triggerAsyncUpdate();
    drain();
    EXPECT_TRUE (log.logView.getText().contains ("Flashing Mivu_Fw_0.16.0.hex"));
    const auto plain = window.captureSettled();
    window.keepScreenshot ("upload-window");

    log.fileDragEnter ({ "/tmp/fw.hex" }, 10, 10);
    const auto overlaid = window.captureSettled();
    EXPECT_GT (mivutest::countPixels (overlaid, overlaid.getBounds(), juce::Colours::lightgreen, 30), 100);
    EXPECT_EQ (mivutest::countPixels (plain, plain.getBounds(), juce::Colours::lightgreen, 30), 0);
    window.keepScreenshot ("upload-window-drag");
    log.fileDragExit ({ "/tmp/fw.hex" });
    EXPECT_FALSE (log.dragHandler.dragging);
}

//==============================================================================
TEST_F (FirmwareScreens, DropRulesOfTheIconAndTheWindow)
{
    const auto folder = mivutest::makeUniqueTempFolder ("mivu-drop");
    FirmwareIconElement icon;
    icon.setRuntimeProperties (trees.runtimeRoot);
    FirmwareUploadStatusLog log (trees.runtimeRoot);

    struct Case { juce::StringArray paths; bool interested; };
    const Case cases[] = {
        { { "/nowhere/fw.hex" }, true },
        { { "/nowhere/x.cyacd" }, true },
        { { "/nowhere/bundle.zip" }, true },
        { { folder.getFullPathName() }, true },
        { { "/nowhere/FW.HEX" }, false },
        { { "/nowhere/firmware.hex.txt" }, false },
        { { "/nowhere/hex" }, false },
        { { "/nowhere/missing-folder" }, false },
        { {}, false },
        { { "/nowhere/notes.txt", "/nowhere/fw.hex" }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paths.joinIntoString (", "));
        EXPECT_EQ (icon.isInterestedInFileDrag (c.paths), c.interested);
        EXPECT_EQ (log.isInterestedInFileDrag (c.paths), c.interested);
    }

    // A mixed drop on the window reaches the service whole: it refuses the text file.
    log.filesDropped ({ "/nowhere/fw.hex", "/nowhere/notes.txt" }, 5, 5);
    EXPECT_TRUE (service->getUploadLog().contains ("Invalid update file - /nowhere/notes.txt"));
    folder.deleteRecursively();
}

TEST_F (FirmwareScreens, EachDropOnTheIconOpensAWindowCentredOnItAndFlashes)
{
    readFeed ({ "0.16.0" });
    juce::Component parent;
    FirmwareIconElement icon;
    icon.setRuntimeProperties (trees.runtimeRoot);
    parent.addAndMakeVisible (icon);
    icon.setBounds (300, 200, 40, 40);
    mivutest::ScreenTestWindow window (parent, 975, 665, card);
    ASSERT_TRUE (window.waitUntilShown());
    window.captureSettled();
    window.keepScreenshot ("icon");

    icon.filesDropped ({ "/nowhere/Mivu.zip" }, 5, 5);
    ASSERT_EQ (uploadWindows().size(), 1);
    EXPECT_TRUE (service->getUploadLog().contains ("Unable to read update file - /nowhere/Mivu.zip"));
    const auto opened = uploadWindows().getFirst()->getScreenBounds().getCentre();
    const auto iconCentre = icon.getScreenBounds().getCentre();
    EXPECT_LE (opened.getDistanceFrom (iconCentre), 40) << opened.toString() << " vs " << iconCentre.toString();

    icon.filesDropped ({ "/nowhere/Mivu.zip" }, 5, 5);
    EXPECT_EQ (uploadWindows().size(), 2) << "one more window, also with one open";
}

TEST_F (FirmwareScreens, ADropDuringAnUploadIsRefusedAndSaysSo)
{
    mivutest::LogCapture captured;
    service->logMessage ("flashing the first file");
    trees.deviceRuntime().setProperty (MivuRuntimeProperties::FirmwareUploadRunningId, true, nullptr);
    drain();

    FirmwareUploadStatusLog log (trees.runtimeRoot);
    log.filesDropped ({ "/nowhere/other.hex" }, 5, 5);
    EXPECT_EQ (log.statusLine.getText(), FirmwareUploadStatusLog::busyText);
    EXPECT_TRUE (captured.waitFor (FirmwareUploadStatusLog::busyText));
    EXPECT_TRUE (service->getUploadLog().contains ("flashing the first file")) << "the running upload's log is kept";
    EXPECT_FALSE (service->getUploadLog().contains ("other.hex"));

    // The icon still opens a window to follow the running upload.
    FirmwareIconElement icon;
    icon.setRuntimeProperties (trees.runtimeRoot);
    icon.filesDropped ({ "/nowhere/other.hex" }, 5, 5);
    ASSERT_EQ (uploadWindows().size(), 1);
    auto* content = dynamic_cast<FirmwareUploadStatusLog*> (uploadWindows().getFirst()->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->statusLine.getText(), FirmwareUploadStatusLog::busyText);
    EXPECT_TRUE (service->getUploadLog().contains ("flashing the first file"));

    trees.deviceRuntime().setProperty (MivuRuntimeProperties::FirmwareUploadRunningId, false, nullptr);
}

TEST_F (FirmwareScreens, ADropWhileARequestWaitsIsRefusedAndTheRefusalStaysUntilTheNextDrop)
{
    readFeed ({ "0.16.0" });
    FirmwareUploadStatusLog log (trees.runtimeRoot);

    // The request's pass has not begun, or has just begun: either way the
    // drop would replace what it is to flash.
    service->requestUpdate ("0.16.0", "/dev/ttyACM7");
    log.filesDropped ({ "/nowhere/other.hex" }, 5, 5);
    EXPECT_EQ (log.statusLine.getText(), FirmwareUploadStatusLog::busyText);

    // The pass ends, its status arrives: the refusal is still what is shown.
    ASSERT_TRUE (waitForPass());
    EXPECT_EQ (status(), "Upload Failed");
    EXPECT_EQ (log.statusLine.getText(), FirmwareUploadStatusLog::busyText);
    EXPECT_TRUE (log.logView.getText().contains ("Unable to download requested update - 0.16.0"));
    EXPECT_FALSE (service->getUploadLog().contains ("other.hex"));

    // The next drop is taken, and the status line follows the service again.
    log.filesDropped ({ "/nowhere/notes.txt" }, 5, 5);
    drain();
    EXPECT_TRUE (service->getUploadLog().contains ("Invalid update file - /nowhere/notes.txt"));
    EXPECT_EQ (log.statusLine.getText(), "Upload Failed");
}

TEST_F (FirmwareScreens, UploadWindowsLeftOpenAreClosedAndDeletedAtQuit)
{
    readFeed ({ "0.16.0" });
    juce::Component::SafePointer<FirmwareUploadStatusLog> first (FirmwareUploadStatusLog::openWindow (trees.runtimeRoot, nullptr));
    juce::Component::SafePointer<FirmwareUploadStatusLog> second (FirmwareUploadStatusLog::openWindow (trees.runtimeRoot, nullptr));
    ASSERT_EQ (uploadWindows().size(), 2);

    FirmwareUploadStatusLog::closeOpenWindows();
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (second, nullptr);
    EXPECT_TRUE (uploadWindows().isEmpty());

    // A window closed by the user before is not touched again.
    juce::Component::SafePointer<FirmwareUploadStatusLog> third (FirmwareUploadStatusLog::openWindow (trees.runtimeRoot, nullptr));
    closeUploadWindows();
    ASSERT_EQ (third, nullptr);
    FirmwareUploadStatusLog::closeOpenWindows();
    drain();
}

TEST (IconElement, DrawsItsIconWithItsInsetAndRunsItsClick)
{
    struct Case { IconElement::IconType type; float inset; };
    const Case cases[] = { { IconElement::download, 1.0f }, { IconElement::play, 0.18f * 40.0f }, { IconElement::upRightArrow, 10.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        IconElement icon (c.type);
        ASSERT_NE (icon.icon, nullptr);
        EXPECT_GT (icon.getWidthOverHeight(), 0.0f);
        EXPECT_FLOAT_EQ (IconElement::insetFor (c.type, 40.0f), c.inset);
        icon.setSize (40, 40);
        const auto picture = mivutest::snapshotOver (icon, juce::Colours::black);
        // Nothing drawn inside the inset's margin.
        const int m = (int) c.inset;
        if (m >= 2)
            EXPECT_TRUE (mivutest::areaIs (picture, { 0, 0, 40, m - 1 }, juce::Colours::black, 4));
        EXPECT_GT (40 * 40 - mivutest::countPixels (picture, picture.getBounds(), juce::Colours::black, 4), 20);
    }

    IconElement icon (IconElement::play);
    icon.setSize (40, 40);
    int clicks = 0;
    mivutest::SyntheticMouse mouse (icon);
    mouse.down ({ 20.0f, 20.0f });
    mouse.up ({ 20.0f, 20.0f }, 50.0);
    icon.onClick = [&] { ++clicks; };
    mouse.down ({ 20.0f, 20.0f }, 100.0);
    mouse.up ({ 20.0f, 20.0f }, 150.0);
    EXPECT_EQ (clicks, 1);
}

//==============================================================================
TEST_F (FirmwareScreens, GetItInTheMainWindowOpensTheStatusDialogAndTheOfferGoesOnlyAfterItsClick)
{
    // The analytics the main component starts keep their file out of the user's folders.
    setenv ("XDG_CONFIG_HOME", appData.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    readFeed ({ "0.16.0" });

    MainComponent main (trees.persistentRoot, trees.runtimeRoot);
    main.content.setVisible (false);
    mivutest::ScreenTestWindow window (main, 975, 665);
    ASSERT_TRUE (window.waitUntilShown());
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! main.splashScreen.isVisible(); }, 15000));

    auto* offer = new FirmwareUpdateAvailable (trees.runtimeRoot);
    juce::Component::SafePointer<FirmwareUpdateAvailable> offerAlive (offer);
    bool offerAliveAfterHandOver = false;
    FirmwareUploadStatus* status = nullptr;
    offer->setUpdateFunction ([&]
    {
        status = new FirmwareUploadStatus (trees.runtimeRoot);
        main.addDialog (status);
        offerAliveAfterHandOver = offerAlive != nullptr;
    });
    main.addDialog (offer);
    window.captureSettled();

    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (main.getLocalArea (offer, offer->getItButton.getBounds()).getCentre())));
    ASSERT_NE (status, nullptr);
    EXPECT_TRUE (offerAliveAfterHandOver) << "the offer outlives its own click";
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return offerAlive == nullptr; }, 5000)) << "and is deleted after it";
    EXPECT_TRUE (status->isVisible());
    EXPECT_TRUE (main.dialogs.contains (status));
    ASSERT_TRUE (waitForPass());
    EXPECT_EQ (bundleRequests ("0.16.0"), 1u);
}

TEST_F (FirmwareScreens, UpdateInTheQueryDialogHandsTheStatusDialogToTheMainWindow)
{
    setenv ("XDG_CONFIG_HOME", appData.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    readFeed ({ "0.16.0" });
    deviceRuntime.setFirmwareUploadStatus (MivuRuntimeProperties::FirmwareUploadStatusFailed);
    drain();

    MainComponent main (trees.persistentRoot, trees.runtimeRoot);
    main.content.setVisible (false);
    mivutest::ScreenTestWindow window (main, 975, 665);
    ASSERT_TRUE (window.waitUntilShown());
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return ! main.splashScreen.isVisible(); }, 15000));

    auto* query = new FwUpdateQueryDialog (trees.runtimeRoot);
    main.addDialog (query);
    window.captureSettled();
    ASSERT_TRUE (mivutest::xdo::click (window.toScreen (main.getLocalArea (query, query->updateButton.getBounds()).getCentre())));

    FirmwareUploadStatus* status = nullptr;
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        for (auto* d : main.dialogs)
            if (auto* s = dynamic_cast<FirmwareUploadStatus*> (d))
                status = s;
        return status != nullptr;
    }, 5000));
    EXPECT_TRUE (status->isVisible());
    EXPECT_TRUE (status->isAlwaysOnTop());
    ASSERT_TRUE (waitForPass());
    EXPECT_EQ (bundleRequests ("0.16.0"), 1u);
}
