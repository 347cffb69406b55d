#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "foundation/ValueTreeFile.h"
#include "gui/dialogs/TwoButtonDialog.h"
#include "gui/firmware/FirmwareUpdateAvailable.h"
#include "gui/firmware/FirmwareUploadStatus.h"
#include "gui/firmware/FirmwareWarningDialog.h"
#include "gui/firmware/FwUpdateQueryDialog.h"
#include "gui/main/MainComponent.h"
#include "gui/settings/FooterTextComponent.h"
#include "gui/settings/GlobalSettingsComponent.h"
#include "gui/settings/GlobalSettingsComponentContainer.h"
#include "gui/settings/LegalScreenComponent.h"
#include "gui/widgets/MivuColors.h"
#include "platform/NativeFileChooser.h"
#include "platform/UpdateFramework.h"
#include "platform/WebBrowserLauncher.h"
#include "tests/gui/FirmwareServiceFixture.h"
#include "tests/gui/PixelChecks.h"
#include "tests/gui/ScreenTestWindow.h"
#include "tests/gui/SyntheticMouse.h"
#include "tests/gui/XdoInput.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
    // The main window as the application builds it, with the settings
    // panel inside, over the real firmware service and its local feed.
    struct SettingsPanel : public mivutest::FirmwareServiceFixture
    {
        SettingsPanel()
        {
            setenv ("XDG_CONFIG_HOME", appData.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
            ui.wrap (trees.runtimeRoot);
            app.wrap (trees.persistentRoot);
            runtime.wrap (trees.runtimeRoot);
        }

        // Builds and shows the main window, the splash over.
        void showMainWindow()
        {
            main = std::make_unique<MainComponent> (trees.persistentRoot, trees.runtimeRoot);
            main->content.setVisible (false);
            window = std::make_unique<mivutest::ScreenTestWindow> (*main, 975, 665);
            ASSERT_TRUE (window->waitUntilShown());
            ASSERT_TRUE (mivutest::pumpUntilWithX ([this] { return ! main->splashScreen.isVisible(); }, 15000));
        }

        void openSettings()
        {
            ui.setValue<bool> (true, UiProperties::SettingsViewStatePropertyId, true);
            ASSERT_TRUE (main->settingsPanel.isVisible());
        }

        GlobalSettingsComponent& list() { return main->settingsPanel.settingsList; }

        juce::Point<int> screenCentreOf (juce::Component& c)
        {
            return window->toScreen (main->getLocalArea (&c, c.getLocalBounds()).getCentre());
        }

        template <typename D>
        int dialogsOf() const
        {
            int n = 0;
            for (auto* d : main->dialogs)
                if (dynamic_cast<D*> (d) != nullptr && d->isVisible())
                    ++n;
            return n;
        }

        void setDevice (const juce::Identifier& id, const juce::var& value)
        {
            trees.device().setProperty (id, value, nullptr);
        }

        ~SettingsPanel() override
        {
            window.reset();
            main.reset();
            drain();
        }

        UiProperties ui;
        MivuAppProperties app;
        RuntimeProperties runtime;
        std::unique_ptr<MainComponent> main;
        std::unique_ptr<mivutest::ScreenTestWindow> window;
    };

    juce::Rectangle<int> rowBounds (GlobalSettingsComponent& list, int i) { return list.rows[i]->getBounds(); }
}

//==============================================================================
TEST (SettingsPanelLayout, BandsByHeightAndTheListBetweenThem)
{
    struct Case { int height; float title, footer; };
    const Case cases[] = { { 430, 60.0f, 40.0f }, { 420, 60.0f, 40.0f }, { 350, 50.0f, 40.0f }, { 280, 40.0f, 32.0f }, { 20, 2.0f, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        GlobalSettingsComponentContainer panel;
        panel.setSize (830, c.height);
        EXPECT_FLOAT_EQ (panel.titleArea.getHeight(), c.title);
        EXPECT_FLOAT_EQ (panel.footerArea.getHeight(), c.footer);
        EXPECT_EQ (panel.settingsList.getBounds(),
                   juce::Rectangle<int> (2, 2 + (int) c.title, 826, juce::jmax (0, c.height - 4 - (int) c.title - (int) c.footer)));
        EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (10, 10, 25, 25));
        EXPECT_EQ (panel.legalScreen.getBounds(), panel.getLocalBounds());
        EXPECT_EQ (panel.cardBounds, juce::Rectangle<float> (1.0f, 1.0f, 828.0f, (float) c.height - 2.0f));
    }
}

TEST (SettingsListLayout, TwoColumnsThreeWideRowsAndScrolling)
{
    mivutest::TestTrees trees;
    struct Case { int w, h; int rightX, inlineWidth, wideWidth; double scrollEnd; };
    const Case cases[] = {
        { 826, 326, 443, 280, 766, 24.0 },
        { 700, 300, 380, 280, 640, 50.0 },
        { 700, 350, 380, 280, 640, -1.0 },
        { 400, 400, 230, 140, 340, -1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        GlobalSettingsComponent list;
        list.init (trees.persistentRoot, trees.runtimeRoot);
        list.setSize (c.w, c.h);
        ASSERT_EQ (list.rows.size(), 10);

        const juce::StringArray labels { "Battery Status", "Tutorial Videos", "Mivu Sounds", "Firmware Update", "Auto power-off",
                                         "Vibration", "Pitch Bend Scaling", "MIDI Mode", "Mivu Connection", "Mobile MIDI Mode" };
        const int xs[] = { 30, c.rightX, 30, c.rightX, 30, c.rightX, 30, 30, 30, 30 };
        const int ys[] = { 0, 0, 50, 50, 100, 100, 150, 200, 250, 300 };
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ (list.rows[i]->label, labels[i]);
            const bool wide = i >= 6 && i <= 8;
            EXPECT_EQ (rowBounds (list, i), juce::Rectangle<int> (xs[i], ys[i], wide ? c.wideWidth : c.inlineWidth, 50)) << labels[i];
        }

        if (c.scrollEnd > 0)
        {
            EXPECT_EQ (list.scrollOverlay.getScrollRange(), juce::Range<double> (0.0, c.scrollEnd));
            list.scrollOverlay.setScrollPosition (c.scrollEnd);
            EXPECT_EQ (rowBounds (list, 9).getY(), 300 - (int) c.scrollEnd) << "the rows move up with the overlay";
        }
        EXPECT_EQ (list.scrollOverlay.getBounds(), list.getLocalBounds());
    }
}

//==============================================================================
TEST_F (SettingsPanel, ControlsStartFromTheTreesWithoutWritingAndFollowTheDevice)
{
    setDevice (MivuProperties::MidiModePropertyId, 1);
    setDevice (MivuProperties::PitchBendRangePropertyId, 24);
    setDevice (MivuProperties::SpeakerEnablePropertyId, false);
    setDevice (MivuProperties::AutoPowerDownPropertyId, 3);
    app.setCommType (midiCommType, true);

    juce::StringArray writes;
    struct Recorder : juce::ValueTree::Listener
    {
        explicit Recorder (juce::StringArray& w) : seen (w) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { seen.add (id.toString()); }
        juce::StringArray& seen;
    } recorder (writes);
    trees.device().addListener (&recorder);
    trees.appProperties().addListener (&recorder);

    GlobalSettingsComponent list;
    list.init (trees.persistentRoot, trees.runtimeRoot);
    EXPECT_TRUE (writes.isEmpty()) << "written at init: " << writes.joinIntoString (", ");
    auto litMidiMode = [&]
    {
        for (size_t i = 0; i < list.midiModeSelector.buttons.size(); ++i)
            if (list.midiModeSelector.buttons[i]->getToggleState())
                return (int) MidiModeSelector::modeOfButton ((int) i);
        return -1;
    };
    auto litRange = [&]
    {
        for (auto& b : list.pitchBendRange.buttons)
            if (b->getToggleState())
                return b->commandValue;
        return -1;
    };
    EXPECT_EQ (litMidiMode(), 1);
    EXPECT_EQ (litRange(), 24);
    EXPECT_FALSE (list.speakerToggle.isOn);
    EXPECT_TRUE (list.autoPowerDownToggle.isOn);
    EXPECT_TRUE (list.connectionSelector.buttons[1]->getToggleState());

    // The device's writes move the controls; values no button stands for leave them.
    setDevice (MivuProperties::MidiModePropertyId, 2);
    EXPECT_EQ (litMidiMode(), 2);
    for (size_t i = 0; i < list.midiModeSelector.buttons.size(); ++i)
        if (list.midiModeSelector.buttons[i]->getToggleState())
            EXPECT_EQ (list.midiModeSelector.buttons[i]->text, "Single channel");
    setDevice (MivuProperties::PitchBendRangePropertyId, 7);
    EXPECT_EQ (litRange(), 24);
    setDevice (MivuProperties::PitchBendRangePropertyId, 48);
    EXPECT_EQ (litRange(), 48);
    setDevice (MivuProperties::MidiModePropertyId, 9);
    EXPECT_EQ (litMidiMode(), 2);
    setDevice (MivuProperties::VibrationPropertyId, true);
    EXPECT_TRUE (list.vibrationToggle.isOn);
    app.setCommType (serialCommType, true);
    EXPECT_TRUE (list.connectionSelector.buttons[0]->getToggleState());
    EXPECT_FALSE (list.connectionSelector.buttons[1]->getToggleState());

    trees.device().removeListener (&recorder);
    trees.appProperties().removeListener (&recorder);
}

TEST_F (SettingsPanel, ClicksThroughTheOverlayWriteTheSettingsFileAndAToggleWritesOncePerPendingTime)
{
    const auto settingsFile = appData.getChildFile ("settings.xml");
    ValueTreeFile writer;
    writer.init (trees.persistentRoot, settingsFile);
    app.setCommType (serialCommType, true);
    ASSERT_NO_FATAL_FAILURE (showMainWindow());
    openSettings();
    window->captureSettled();

    auto& connection = list().connectionSelector;
    ASSERT_EQ (connection.buttons[1]->text, "Bluetooth LE MIDI");
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (*connection.buttons[1])));
    EXPECT_EQ (trees.appProperties()[MivuAppProperties::CommTypePropertyId].toString(), "MidiCommType");
    EXPECT_TRUE (connection.buttons[1]->getToggleState());
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return settingsFile.loadFileAsString().contains ("MidiCommType"); }, 10000));

    int writes = 0;
    MivuProperties watcher;
    watcher.onSpeakerEnableChange = [&] (bool) { ++writes; };
    watcher.wrap (trees.runtimeRoot);
    watcher.startListening();
    const bool before = list().speakerToggle.isOn;
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (list().speakerToggle)));
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (list().speakerToggle)));
    EXPECT_EQ (writes, 1);
    EXPECT_EQ ((bool) trees.device()[MivuProperties::SpeakerEnablePropertyId], ! before);
    EXPECT_TRUE (list().speakerToggle.isPending);
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! list().speakerToggle.isPending; }, 5000));
    window->captureSettled();
    window->keepScreenshot ("settings");

    // "Tutorial Videos" opens its page through the browser seam.
    juce::StringArray opened;
    WebBrowserLauncher::ScopedOverride browser ([&] (const juce::URL& url) { opened.add (url.toString (false)); return true; });
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (list().videoIcon)));
    ASSERT_EQ (opened.size(), 1);
    EXPECT_TRUE (opened[0].startsWith ("https://"));
}

TEST_F (SettingsPanel, FirmwareIconColourFollowsTheFeedAndOneWarningAtATime)
{
    setDevice (MivuProperties::FirmwareVersionId, "0.15.0");
    app.setCommType (midiCommType, true); // no start-up offer
    ASSERT_NO_FATAL_FAILURE (showMainWindow());
    EXPECT_EQ (list().firmwareIconColour(), GlobalSettingsComponent::firmwareIconUnknown);

    readFeed ({ "0.16.0" });
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return list().firmwareIconColour() == GlobalSettingsComponent::firmwareIconUpdateAvailable; }, 5000));
    EXPECT_EQ (dialogsOf<FirmwareWarningDialog>(), 1);
    openSettings();
    auto* warning = list().lastFirmwareWarning.getComponent();
    ASSERT_NE (warning, nullptr);
    warning->setVisible (false);
    const auto iconArea = main->getLocalArea (&list().firmwareIcon, list().firmwareIcon.getLocalBounds());
    EXPECT_GT (mivutest::countPixels (window->captureSettled(), iconArea, juce::Colours::lightgreen, 12), 10);
    window->keepScreenshot ("firmware-icon-update");

    // A new version read while the warning shows adds no other.
    warning->setVisible (true);
    setDevice (MivuProperties::FirmwareVersionId, "0.15.1");
    drain();
    EXPECT_EQ (dialogsOf<FirmwareWarningDialog>(), 1);

    warning->setVisible (false);
    setDevice (MivuProperties::FirmwareVersionId, "0.16.0");
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return list().firmwareIconColour() == GlobalSettingsComponent::firmwareIconUpToDate; }, 5000));
    EXPECT_EQ (dialogsOf<FirmwareWarningDialog>(), 0);
}

TEST_F (SettingsPanel, FirmwareClickRules)
{
    readFeed ({ "0.16.0" });
    setDevice (MivuProperties::FirmwareVersionId, "0.16.0");
    setDevice (MivuProperties::HardwareSerialNumberId, "ab12345678");
    app.setCommType (serialCommType, true);
    ASSERT_NO_FATAL_FAILURE (showMainWindow());
    for (auto* d : main->dialogs)
        d->setVisible (false);  // the newer-edition card of the ten characters
    openSettings();
    window->captureSettled();

    auto clickIcon = [&] { return mivutest::xdo::click (screenCentreOf (list().firmwareIcon)); };

    // Ten characters: nothing, whatever the link.
    ASSERT_TRUE (clickIcon());
    EXPECT_EQ (dialogsOf<FirmwareWarningDialog>() + dialogsOf<FirmwareUploadStatus>(), 0);

    // Over the MIDI link: the warning.
    setDevice (MivuProperties::HardwareSerialNumberId, "MV12345");
    app.setCommType (midiCommType, true);
    ASSERT_TRUE (clickIcon());
    EXPECT_EQ (dialogsOf<FirmwareWarningDialog>(), 1);
    for (auto* d : main->dialogs)
        d->setVisible (false);

    // Over USB without an update: nothing; with Shift held: the status dialog, and the panel closes.
    app.setCommType (serialCommType, true);
    ASSERT_TRUE (clickIcon());
    EXPECT_EQ (dialogsOf<FirmwareUploadStatus>(), 0);
    EXPECT_TRUE (main->settingsPanel.isVisible());

    ASSERT_TRUE (mivutest::xdo::keyDown ("shift"));
    const bool clicked = clickIcon();
    mivutest::xdo::keyUp ("shift");
    ASSERT_TRUE (clicked);
    EXPECT_EQ (dialogsOf<FirmwareUploadStatus>(), 1);
    EXPECT_FALSE ((bool) trees.ui()[UiProperties::SettingsViewStatePropertyId]);
    EXPECT_FALSE (main->settingsPanel.isVisible());
    EXPECT_TRUE (waitForPass());
    EXPECT_EQ (bundleRequests ("0.16.0"), 1u);
}

TEST_F (SettingsPanel, FileDragsOverTheListFollowTheLinkAndTheSerialNumber)
{
    GlobalSettingsComponent list;
    list.init (trees.persistentRoot, trees.runtimeRoot);
    const juce::StringArray hex { "/nowhere/fw.hex" };

    struct Case { CommType link; const char* serial; bool interested; };
    const Case cases[] = { { serialCommType, "MV12345", true }, { midiCommType, "MV12345", false },
                           { serialCommType, "0123456789", false }, { noneCommType, "", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.serial);
        app.setCommType (c.link, true);
        setDevice (MivuProperties::HardwareSerialNumberId, c.serial);
        EXPECT_EQ (list.isInterestedInFileDrag (hex), c.interested);
    }

    app.setCommType (midiCommType, true);
    list.fileDragEnter (hex, 1, 1);
    EXPECT_FALSE (list.firmwareIcon.dragHandler.dragging);
    app.setCommType (serialCommType, true);
    list.fileDragEnter (hex, 1, 1);
    EXPECT_TRUE (list.firmwareIcon.dragHandler.dragging);
    list.fileDragExit (hex);
    EXPECT_FALSE (list.firmwareIcon.dragHandler.dragging);
}

//==============================================================================
TEST_F (SettingsPanel, FooterLinesAndTheirRelayout)
{
    GlobalSettingsComponentContainer panel;
    panel.init (trees.persistentRoot, trees.runtimeRoot);
    panel.setSize (830, 430);

    struct Case { const char* serial; const char* version; const char* texts[3]; };
    const Case cases[] = {
        { "mv0012ab", "0.15.2", { "Serial Number MV0012AB", "Firmware Version 0.15.2", "App Version 0.15.36" } },
        { "", "-.-.-", { "Serial Number ", "Firmware Version -.-.-", "App Version 0.15.36" } },
    };
    for (const auto& c : cases)
    {
        setDevice (MivuProperties::HardwareSerialNumberId, c.serial);
        setDevice (MivuProperties::FirmwareVersionId, c.version);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (panel.footerItems[i]->getText(), c.texts[i]);
    }
    FooterTextComponent outside (5, false);
    outside.init (trees.runtimeRoot);
    EXPECT_EQ (outside.getText(), " ");

    // A longer serial number widens its item after the posted layout.
    const int before = panel.footerItems[0]->getWidth();
    setDevice (MivuProperties::HardwareSerialNumberId, "MV0123456789ABCDEF");
    EXPECT_EQ (panel.footerItems[0]->getWidth(), before) << "posted, not run inside the callback";
    drain();
    EXPECT_GT (panel.footerItems[0]->getWidth(), before);
    auto* third = panel.footerItems[2];
    const int s = (int) (1.1f * (float) third->getHeight());
    EXPECT_EQ (panel.infoButton.getBounds(), juce::Rectangle<int> ((int) ((float) third->getX() - 5.0f - 0.55f * (float) third->getHeight()) - s / 2,
                                                                   third->getY() + third->getHeight() / 2 - s / 2, s, s));

    // Only the application line lights up.
    for (int i : { 1, 2 })
    {
        auto* line = panel.footerItems[i];
        const auto dim = mivutest::snapshotOver (*line, MivuColors::InfoDialogBackground);
        line->hovered = true;
        const auto lit = mivutest::snapshotOver (*line, MivuColors::InfoDialogBackground);
        line->hovered = false;
        const int whiteBefore = mivutest::countPixels (dim, dim.getBounds(), juce::Colours::white, 30);
        const int whiteAfter = mivutest::countPixels (lit, lit.getBounds(), juce::Colours::white, 30);
        if (i == 2)
            EXPECT_GT (whiteAfter, whiteBefore);
        else
            EXPECT_EQ (whiteAfter, whiteBefore);
    }
}

TEST (FooterTextComponent, OnlyTheApplicationLineAsksTheUpdaterAndOnlyWhenThereIsOne)
{
    struct CountingUpdater : public UpdateFramework
    {
        void setDelegate (UpdateFrameworkDelegate*) override {}
        bool automaticallyChecksForUpdates() const override { return false; }
        void setFeedUrl (const juce::String&) override {}
        void resetUpdateCycle() override {}
        void checkForUpdatesInBackground() override { ++background; }
        void checkForUpdatesOnUserRequest() override { ++userChecks; }
        int background = 0, userChecks = 0;
    } updater;

    mivutest::TestTrees trees;
    FooterTextComponent serial (0, false), firmware (1, false), app (2, true);
    for (auto* line : { &serial, &firmware, &app })
    {
        line->init (trees.runtimeRoot);
        line->setSize (200, 14);
    }
    auto click = [] (FooterTextComponent& line)
    {
        mivutest::SyntheticMouse mouse (line);
        mouse.down ({ 10.0f, 7.0f });
        mouse.up ({ 10.0f, 7.0f }, 40.0);
    };

    click (app);  // no updater set up: nothing to ask
    UpdateFramework::setSharedUpdater (&updater);
    click (serial);
    click (firmware);
    EXPECT_EQ (updater.userChecks, 0);
    click (app);
    click (app);
    EXPECT_EQ (updater.userChecks, 2);
    EXPECT_EQ (updater.background, 0);
    UpdateFramework::setSharedUpdater (nullptr);
}

//==============================================================================
namespace
{
    juce::StringArray entriesOf (const juce::File& zip)
    {
        juce::ZipFile file (zip);
        juce::StringArray names;
        for (int i = 0; i < file.getNumEntries(); ++i)
            names.add (file.getEntry (i)->filename);
        return names;
    }
}

TEST_F (SettingsPanel, LogExportPacksTheLogsByNameAndReplacesTheLastArchive)
{
    const auto data = appData.getChildFile ("data");
    data.getChildFile ("Songs/debugBackupFiles/older").createDirectory();
    data.getChildFile ("DebugLog").replaceWithText ("debug lines\n");
    data.getChildFile ("FWUpdateLog.txt").replaceWithText ("firmware lines\r\n");
    const auto backups = data.getChildFile ("Songs/debugBackupFiles");
    backups.getChildFile ("b.song").replaceWithText ("b");
    backups.getChildFile ("a.song").replaceWithText ("a");
    backups.getChildFile (".hidden").replaceWithText ("h");
    backups.getChildFile ("older/deep.song").replaceWithText ("deep");
    runtime.setValue<juce::String> (data.getFullPathName(), RuntimeProperties::AppDataPathPropertyId, true);

    LegalScreenComponent page;
    page.init (trees.runtimeRoot);
    page.setSize (830, 430);
    const auto target = appData.getChildFile ("export");
    target.createDirectory();

    juce::Array<NativeFileChooser::Request> asked;
    juce::File answer = target;
    NativeFileChooser::ScopedOverride chooser ([&] (const NativeFileChooser::Request& r) { asked.add (r); return answer; });

    // The archive is packed off the message thread; the button says so.
    auto exported = [&page] { return mivutest::pumpUntil ([&page] { return ! page.isExporting(); }, 30000); };
    page.saveLogButton.onClick();
    EXPECT_TRUE (page.isExporting());
    EXPECT_FALSE (page.saveLogButton.isEnabled());
    EXPECT_EQ (page.saveLogButton.getButtonText(), "Saving...");
    page.saveLogButton.onClick();
    EXPECT_EQ (asked.size(), 1) << "a click meanwhile starts nothing";
    ASSERT_TRUE (exported());
    EXPECT_TRUE (page.saveLogButton.isEnabled());
    EXPECT_EQ (page.saveLogButton.getButtonText(), "Save Log File");
    ASSERT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0].mode, NativeFileChooser::Mode::openFolder);
    EXPECT_EQ (asked[0].title, "Save Debug Logs");
    const auto archive = target.getChildFile ("MivuLogFiles.zip");
    ASSERT_TRUE (archive.existsAsFile());
    EXPECT_EQ (entriesOf (archive), juce::StringArray ({ "DebugLog", "FWUpdateLog.txt", ".hidden", "a.song", "b.song" }));
    juce::ZipFile opened (archive);
    std::unique_ptr<juce::InputStream> debug (opened.createStreamForEntry (0));
    ASSERT_NE (debug, nullptr);
    EXPECT_EQ (debug->readEntireStreamAsString(), data.getChildFile ("DebugLog").loadFileAsString());

    // A second export replaces the first; no temporary file is left.
    data.getChildFile ("FWUpdateLog.txt").deleteFile();
    page.saveLogButton.triggerClick();
    drain();
    ASSERT_TRUE (exported());
    EXPECT_EQ (entriesOf (archive), juce::StringArray ({ "DebugLog", ".hidden", "a.song", "b.song" }));
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFiles), 1);

    // A cancelled choice does nothing.
    answer = juce::File();
    page.saveLogButton.triggerClick();
    drain();
    EXPECT_FALSE (page.isExporting());
    EXPECT_EQ (asked.size(), 3);
    EXPECT_EQ (entriesOf (archive).size(), 4);
}

TEST_F (SettingsPanel, LogExportFailuresAreLoggedAndLeaveNoArchive)
{
    runtime.setValue<juce::String> (appData.getFullPathName(), RuntimeProperties::AppDataPathPropertyId, true);
    appData.getChildFile ("DebugLog").replaceWithText ("x");
    LegalScreenComponent page;
    page.init (trees.runtimeRoot);

    // A read-only folder (root writes anyway, so a folder below a plain file
    // stands in for it too), and a target that cannot be replaced.
    const auto locked = appData.getChildFile ("locked");
    locked.createDirectory();
    ::chmod (locked.getFullPathName().toRawUTF8(), 0555);
    const auto plainFile = appData.getChildFile ("plain");
    plainFile.replaceWithText ("not a folder");
    const auto occupied = appData.getChildFile ("occupied");
    occupied.getChildFile ("MivuLogFiles.zip/inside").createDirectory();

    struct Case { const char* what; juce::File folder; juce::String error; bool skipAsRoot; };
    const Case cases[] = {
        { "read-only folder", locked, "ERROR - Unable to write to temporary zip file", true },
        { "below a file", plainFile.getChildFile ("sub"), "ERROR - Unable to write to temporary zip file", false },
        { "target is a folder", occupied, "ERROR - Unable to create file (" + occupied.getChildFile ("MivuLogFiles.zip").getFullPathName()
                                              + ") from temporary file", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.skipAsRoot && ::geteuid() == 0)
            continue;
        mivutest::LogCapture captured;
        page.exportLogsTo (c.folder);
        EXPECT_TRUE (captured.waitFor (c.error));
        EXPECT_FALSE (c.folder.getChildFile ("MivuLogFiles.zip").existsAsFile());
        EXPECT_EQ (c.folder.getNumberOfChildFiles (juce::File::findFiles), 0) << "no temporary file left";
    }
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (SettingsPanel, LegalPageLinksSitOnTheirRunsAndTheSettingsStateHidesIt)
{
    ASSERT_NO_FATAL_FAILURE (showMainWindow());
    openSettings();
    auto& panel = main->settingsPanel;
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (panel.infoButton)));
    ASSERT_TRUE (panel.legalScreen.isVisible());
    const auto picture = window->captureSettled();
    window->keepScreenshot ("legal");

    const auto credit = main->getLocalArea (&panel.legalScreen, panel.legalScreen.creditLink.getBounds());
    const auto privacy = main->getLocalArea (&panel.legalScreen, panel.legalScreen.privacyLink.getBounds());
    ASSERT_FALSE (credit.isEmpty());
    ASSERT_FALSE (privacy.isEmpty());
    EXPECT_LT (credit.getBottom(), privacy.getY());
    EXPECT_GT (mivutest::countPixels (picture, credit, MivuColors::AppBlue, 40), 20) << "the credit link lies on the blue run";
    EXPECT_GT (mivutest::countPixels (picture, privacy, MivuColors::AppBlue, 40), 20);

    juce::StringArray opened;
    WebBrowserLauncher::ScopedOverride browser ([&] (const juce::URL& url) { opened.add (url.toString (false)); return true; });
    ASSERT_TRUE (mivutest::xdo::click (window->toScreen (credit.getCentre())));
    ASSERT_TRUE (mivutest::xdo::click (window->toScreen (privacy.getCentre())));
    EXPECT_EQ (opened, juce::StringArray (LegalScreenComponent::creditUrl, LegalScreenComponent::privacyUrl));

    // Closing and reopening the settings shows the rows again.
    ui.setValue<bool> (false, UiProperties::SettingsViewStatePropertyId, true);
    openSettings();
    EXPECT_FALSE (panel.legalScreen.isVisible());
}

//==============================================================================
TEST_F (SettingsPanel, ConnectionReactions)
{
    ASSERT_NO_FATAL_FAILURE (showMainWindow());

    // Serial numbers: only ten characters give the card and status 4, without the window's own reaction.
    setDevice (MivuProperties::ConnectionStatusPropertyId, 1);
    for (auto serial : { "123456789", "12345678901" })
    {
        setDevice (MivuProperties::HardwareSerialNumberId, serial);
        EXPECT_EQ (dialogsOf<TwoButtonDialog>(), 0) << serial;
        EXPECT_EQ ((int) trees.device()[MivuProperties::ConnectionStatusPropertyId], 1);
    }
    main->disconnectedComponent.setVisible (true);
    setDevice (MivuProperties::HardwareSerialNumberId, "1234567890");
    ASSERT_EQ (dialogsOf<TwoButtonDialog>(), 1);
    EXPECT_EQ ((int) trees.device()[MivuProperties::ConnectionStatusPropertyId], 4);
    EXPECT_TRUE (main->disconnectedComponent.isVisible()) << "the window's own status reaction did not run";
    TwoButtonDialog* card = nullptr;
    for (auto* d : main->dialogs)
        if (auto* t = dynamic_cast<TwoButtonDialog*> (d))
            card = t;
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->secondButton.isVisible()) << "OK shows";
    EXPECT_EQ (card->secondButton.getButtonText(), "OK");
    window->captureSettled();
    window->keepScreenshot ("newer-edition");
    ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (card->secondButton)));
    EXPECT_FALSE (card->isVisible());

    // DFU mode: a question each time the status comes back to 2, none while the service works.
    setDevice (MivuProperties::ConnectionStatusPropertyId, 2);
    setDevice (MivuProperties::ConnectionStatusPropertyId, 0);
    setDevice (MivuProperties::ConnectionStatusPropertyId, 2);
    EXPECT_EQ (dialogsOf<FwUpdateQueryDialog>(), 2);
    setDevice (MivuProperties::ConnectionStatusPropertyId, 0);
    publishFeed ({ "0.16.0" });
    server.setRoute (feedPath, mivutest::LocalHttpServer::Handler ([] (const mivutest::LocalHttpServer::Request&)
    {
        juce::Thread::sleep (1500);
        return mivutest::LocalHttpServer::Response::text (200, "<rss/>", "application/xml");
    }));
    service->startThread();
    ASSERT_TRUE (service->isThreadRunning());
    setDevice (MivuProperties::ConnectionStatusPropertyId, 2);
    EXPECT_EQ (dialogsOf<FwUpdateQueryDialog>(), 2) << "no question while the service runs";
    waitForPass();
    for (auto* d : main->dialogs)
        d->setVisible (false);

    // The legacy-link warning: once per connection, again after a reconnection.
    setDevice (MivuProperties::ConnectionStatusPropertyId, 1);
    auto legacy = [&] (bool on) { trees.deviceRuntime().setProperty (MivuRuntimeProperties::UsingLegacyCommsFormatId, on, nullptr); };
    legacy (true);
    ASSERT_EQ (dialogsOf<FirmwareWarningDialog>(), 1);
    legacy (false);
    legacy (true);
    EXPECT_EQ (dialogsOf<FirmwareWarningDialog>(), 1) << "not while it shows";
    ASSERT_TRUE (mivutest::xdo::click (window->toScreen ({ 20, 20 })));  // dismissed
    EXPECT_EQ (dialogsOf<FirmwareWarningDialog>(), 0);
    legacy (false);
    legacy (true);
    EXPECT_EQ (dialogsOf<FirmwareWarningDialog>(), 0) << "handled for this connection";
    legacy (false);
    setDevice (MivuProperties::ConnectionStatusPropertyId, 0);
    setDevice (MivuProperties::ConnectionStatusPropertyId, 1);
    legacy (true);
    EXPECT_EQ (dialogsOf<FirmwareWarningDialog>(), 1);
}

TEST_F (SettingsPanel, StartUpOffersAnUpdateOnlyOverUsb)
{
    readFeed ({ "0.16.0" });
    setDevice (MivuProperties::FirmwareVersionId, "0.15.0");

    struct Case { CommType link; int offers; };
    for (const auto& c : { Case { midiCommType, 0 }, Case { serialCommType, 1 } })
    {
        SCOPED_TRACE ((int) c.link);
        app.setCommType (c.link, true);
        main = std::make_unique<MainComponent> (trees.persistentRoot, trees.runtimeRoot);
        EXPECT_EQ (dialogsOf<FirmwareUpdateAvailable>(), 0) << "posted, after the constructor";
        drain();
        EXPECT_EQ (dialogsOf<FirmwareUpdateAvailable>(), c.offers);
        if (c.offers > 0)
            EXPECT_GT (main->getIndexOfChildComponent (&main->splashScreen),
                       main->getIndexOfChildComponent (main->dialogs.getLast())) << "the splash stays above the offer";
        main.reset();
    }
}

//==============================================================================
TEST (SettingsListScrolling, AMarkShowsThatTheRowsGoOnOnlyWhileTheyDo)
{
    mivutest::TestTrees trees;
    GlobalSettingsComponent list;
    list.init (trees.persistentRoot, trees.runtimeRoot);

    // Rows need 350 px: a list of 350 or more shows them all and no mark.
    for (int h : { 350, 430 })
    {
        list.setSize (826, h);
        EXPECT_FALSE (list.scrolls()) << h;
        EXPECT_TRUE (list.getScrollThumb().isEmpty()) << h;
    }

    // The panel's 326 px: a mark at the right edge, at the top, then at the bottom.
    list.setSize (826, 326);
    ASSERT_TRUE (list.scrolls());
    const auto top = list.getScrollThumb();
    EXPECT_EQ (top.getY(), 0);
    EXPECT_EQ (top.getRight(), 826 - GlobalSettingsComponent::scrollThumbInset);
    EXPECT_EQ (top.getHeight(), 326 * 326 / 350);

    list.scrollOverlay.setScrollPosition (list.scrollOverlay.getScrollRange().getEnd());
    const auto bottom = list.getScrollThumb();
    EXPECT_EQ (bottom.getBottom(), 326);
    EXPECT_TRUE (list.getLocalBounds().contains (list.rows[9]->getBounds())) << "the last row is wholly in view";
    EXPECT_EQ (list.rows[9]->label, "Mobile MIDI Mode");
}

TEST_F (SettingsPanel, TheListShowsItsScrollMarkAndScrollsToItsLastRow)
{
    ASSERT_NO_FATAL_FAILURE (showMainWindow());
    openSettings();
    auto& rows = list();
    ASSERT_EQ (rows.getHeight(), 326);
    ASSERT_TRUE (rows.scrolls());

    // The mark, drawn over the card, covers most of its own area.
    auto markShows = [&] (juce::Rectangle<int> inList)
    {
        const auto mark = main->getLocalArea (&rows, inList).reduced (1);
        return window->waitForPixels ([mark] (const juce::Image& shot)
        {
            return mivutest::countPixels (shot, mark, juce::Colours::white, 110) > mark.getWidth() * mark.getHeight() / 2;
        }, 5000);
    };
    EXPECT_TRUE (markShows (rows.getScrollThumb()));

    // A drag up over the rows brings the last one into view, and the mark down.
    const auto from = window->toScreen (main->getLocalArea (&rows, rows.getLocalBounds()).getCentre());
    ASSERT_TRUE (mivutest::xdo::drag (from, from.translated (0, -120), 12));
    ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return rows.getLocalBounds().contains (rows.rows[9]->getBounds())
                                                        && rows.getScrollThumb().getBottom() == rows.getHeight(); }, 5000));
    EXPECT_TRUE (markShows (rows.getScrollThumb()));
    window->keepScreenshot ("settings-scrolled");
}

TEST_F (SettingsPanel, EveryRowWritesItsPropertyWithItsTypeAndValue)
{
    setDevice (MivuProperties::SpeakerEnablePropertyId, true);
    setDevice (MivuProperties::AutoPowerDownPropertyId, 0);
    setDevice (MivuProperties::VibrationPropertyId, false);
    setDevice (MivuProperties::MobileMidiModePropertyId, false);
    setDevice (MivuProperties::PitchBendRangePropertyId, 12);
    setDevice (MivuProperties::MidiModePropertyId, 0);
    app.setCommType (serialCommType, true);
    ASSERT_NO_FATAL_FAILURE (showMainWindow());
    openSettings();
    auto& l = list();

    // The list's own wrapper hears a write unless the row leaves it out.
    int ownMidiMode = 0, ownSpeaker = 0;
    auto midiMode = l.mivuProperties.onMidiModeChange;
    l.mivuProperties.onMidiModeChange = [&, midiMode] (MivuProperties::MidiMode m) { ++ownMidiMode; midiMode (m); };
    auto speaker = l.mivuProperties.onSpeakerEnableChange;
    l.mivuProperties.onSpeakerEnableChange = [&, speaker] (bool on) { ++ownSpeaker; speaker (on); };

    auto button = [] (auto& selector, auto matches) -> juce::Component&
    {
        for (auto& b : selector.buttons)
            if (matches (*b))
                return *b;
        return *selector.buttons.front();
    };
    auto& mpe = button (l.midiModeSelector, [] (auto& b) { return b.text == "MPE"; });
    auto& fullRange = button (l.pitchBendRange, [] (auto& b) { return b.commandValue == 48; });
    auto& bluetooth = *l.connectionSelector.buttons[1];

    enum Kind { boolean, integer, text };
    struct Case { const char* row; juce::Component& control; juce::ValueTree tree; juce::Identifier id; Kind kind; juce::var value; int lockMs; };
    const Case cases[] {
        { "Mivu Sounds", l.speakerToggle, trees.device(), MivuProperties::SpeakerEnablePropertyId, boolean, false, 1000 },
        { "Auto power-off", l.autoPowerDownToggle, trees.device(), MivuProperties::AutoPowerDownPropertyId, integer, 1, 1000 },
        { "Vibration", l.vibrationToggle, trees.device(), MivuProperties::VibrationPropertyId, boolean, true, 1000 },
        { "Pitch Bend Scaling", fullRange, trees.device(), MivuProperties::PitchBendRangePropertyId, integer, 48, 0 },
        { "MIDI Mode", mpe, trees.device(), MivuProperties::MidiModePropertyId, integer, 1, 0 },
        { "Mivu Connection", bluetooth, trees.appProperties(), MivuAppProperties::CommTypePropertyId, text, "MidiCommType", 0 },
        { "Mobile MIDI Mode", l.mobileMidiToggle, trees.device(), MivuProperties::MobileMidiModePropertyId, boolean, true, 10000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);

        // Rows below the panel's fold are scrolled into view first.
        const auto inList = l.getLocalArea (&c.control, c.control.getLocalBounds());
        if (inList.getBottom() > l.getHeight())
            l.scrollOverlay.setScrollPosition (l.scrollOverlay.getScrollRange().getEnd());
        ASSERT_TRUE (l.getLocalBounds().contains (l.getLocalArea (&c.control, c.control.getLocalBounds())));

        ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (c.control)));
        ASSERT_TRUE (mivutest::pumpUntilWithX ([&] { return c.tree[c.id] == c.value; }, 5000)) << c.tree[c.id].toString();
        const auto written = c.tree[c.id];
        EXPECT_EQ (written.isBool(), c.kind == boolean);
        EXPECT_EQ (written.isInt(), c.kind == integer);
        EXPECT_EQ (written.isString(), c.kind == text);

        if (c.lockMs > 0)
        {
            // Locked for its pending time: a second click writes nothing.
            auto& toggle = dynamic_cast<SettingsToggleButton&> (c.control);
            EXPECT_TRUE (toggle.isPending);
            EXPECT_EQ (toggle.getTimerInterval(), c.lockMs);
            ASSERT_TRUE (mivutest::xdo::click (screenCentreOf (c.control)));
            mivutest::pumpFor (150);
            EXPECT_EQ (c.tree[c.id], c.value);
        }
    }

    EXPECT_EQ (ownMidiMode, 0) << "MIDI Mode leaves the list's own wrapper out";
    EXPECT_EQ (ownSpeaker, 1) << "the toggles notify every listener";

    // A MIDI mode from the device still reaches the list.
    setDevice (MivuProperties::MidiModePropertyId, 2);
    EXPECT_EQ (ownMidiMode, 1);
}
