#include "app/MivuApplication.h"

#include "BinaryData.h"
#include "app/AppConstants.h"
#include "app/AppUpdater.h"
#include "app/FirebaseManager.h"
#include "app/MivuAnalytics.h"
#include "content/FactoryContent.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/DebugLog.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/firmware/FirmwareUploadStatusLog.h"
#include "gui/main/MainComponent.h"
#include "gui/pairing/LinuxPairingWindowBackend.h"
#include "link/UniqueBluetoothMidiDevicePairingDialogue.h"
#include "platform/CheckedFetch.h"
#include "platform/CloudHost.h"
#include "platform/WindowRaiser.h"

MivuApplication::MivuApplication()
    : QuorventApplication (juce::Identifier (AppConstants::MivuId))
{
}

MivuApplication::~MivuApplication() = default;

MivuApplication::FirmwareServiceEnd::~FirmwareServiceEnd()
{
    FirmwareUpdaterService::resetInstance();
}

void MivuApplication::appInit (const juce::String&)
{
    const auto runtimeRoot = runtimeProperties.getValueTree();

    // The cloud host follows its setting from here on, so every feed address
    // below comes from "cloudHostUrl".
    CloudHost::attachToSettings (rootTree);
    AppUpdater::getInstance().configure (CloudHost::getAppUpdateFeedUrl());

    appProperties.init (rootTree, true);

    mivu.init (rootTree, runtimeRoot);

    auto& firmware = FirmwareUpdaterService::getInstance (appDirectory, rootTree, runtimeRoot);

    // Before the tools are linked into the utilities folder below.
    const std::pair<juce::Identifier, FirmwareUpdaterService::FwUtility> toolPaths[] = {
        { MivuAppProperties::Esp32ToolPathPropertyId, FirmwareUpdaterService::esp32Programmer },
        { MivuAppProperties::CapsenseToolPathPropertyId, FirmwareUpdaterService::capsense },
        { MivuAppProperties::DfuUtilPathPropertyId, FirmwareUpdaterService::dfuUtil },
    };
    for (const auto& [id, tool] : toolPaths)
        if (const auto path = appProperties.getToolPath (id); path != juce::File())
            firmware.setUtilityPath (tool, path);

    firmware.setFeedUrl (juce::URL (CloudHost::getFirmwareFeedUrl()));
    if (! firmware.isThreadRunning())
        firmware.startThread (juce::Thread::Priority::normal);

    importTunings();
    loopLibrary.init (runtimeRoot, true);

    extractFactoryContent();

    for (auto tool : { FirmwareUpdaterService::esp32Programmer, FirmwareUpdaterService::dfuUtil,
                       FirmwareUpdaterService::capsense, FirmwareUpdaterService::firmwareBundle })
        FirmwareUpdaterService::getInstance().extractFwUpdateUtility (tool);

    presetLibrary.init (runtimeRoot, true);
    presetManager.onSaveProblem = [this] (juce::String message) { showLibraryMessage (message); };
    songManager.onSaveProblem = [this] (juce::String message) { showLibraryMessage (message); };
    presetManager.init (rootTree, runtimeRoot, appDirectory.getChildFile (AppConstants::PresetsFolderName).getFullPathName());
    songManager.init (rootTree, runtimeRoot, appDirectory.getChildFile (AppConstants::SongsFolderName).getFullPathName());

    songEditBufferManager.init (rootTree, runtimeRoot);

    UniqueBluetoothMidiDevicePairingDialogue::setWindowBackend (std::make_unique<LinuxPairingWindowBackend>());

    openMainWindow();
}

void MivuApplication::importTunings()
{
    tuningLibrary.init (runtimeProperties.getValueTree(), true);

    if (auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::TuningLibrary_xml, BinaryData::TuningLibrary_xmlSize)))
        tuningLibrary.import (juce::ValueTree::fromXml (*xml));
}

void MivuApplication::extractFactoryContent()
{
    const auto result = FactoryContent::extract (BinaryData::mivu1_content_2221a27_zip,
                                                 (size_t) BinaryData::mivu1_content_2221a27_zipSize,
                                                 appDirectory);
    if (result.failed())
        DebugLog ("MivuApplication", "Factory content not extracted: " + result.getErrorMessage());
}

void MivuApplication::openMainWindow()
{
    // Analytics follow the screens' trees from before the first screen shows.
    FirebaseManager::getInstance();
    MivuAnalytics::getInstance()->init (rootTree, runtimeProperties.getValueTree());

    auto mainComponent = std::make_unique<MainComponent> (rootTree, runtimeProperties.getValueTree());

    auto window = std::make_unique<QuorventMainWindow> (
        juce::String(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        juce::DocumentWindow::allButtons, true);
    window->getRuntimeProperties().wrap (runtimeProperties.getValueTree());

    window->setContentOwned (mainComponent.release(), true);
    window->setResizable (true, false);
    window->setResizeLimits (667, 375, 1366, 1024);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);

    mainWindow = std::move (window);
    applyWindowGeometry();

    for (const auto& message : pendingLibraryMessages)
        showLibraryMessage (message);

    pendingLibraryMessages.clear();
}

void MivuApplication::showLibraryMessage (const juce::String& message)
{
    auto* main = mainWindow != nullptr ? dynamic_cast<MainComponent*> (mainWindow->getContentComponent()) : nullptr;

    if (main == nullptr)
    {
        pendingLibraryMessages.add (message);
        return;
    }

    main->addDialog (new TextDialog (message));
}

bool MivuApplication::quitMayGoAhead()
{
    // A firmware update that holds the quit comes first: the card is shown
    // once the quit may really go.
    if (! QuorventApplication::quitMayGoAhead())
        return false;

    if (unsavedToldAtQuit)
        return true;

    // The changes of the last moments are tried first, so that what the
    // card names is all that is lost.
    songManager.doQueuedFileOperations();
    presetManager.doQueuedFileOperations();

    auto unsaved = songManager.getUnsavedEntryNames();
    unsaved.addArray (presetManager.getUnsavedEntryNames());
    auto* main = mainWindow != nullptr ? dynamic_cast<MainComponent*> (mainWindow->getContentComponent()) : nullptr;

    if (unsaved.isEmpty() || main == nullptr)
        return true;

    unsavedToldAtQuit = true;
    DebugLog ("MivuApplication", "Not saved at quit: " + unsaved.joinIntoString (", "));

    // The desktop is closing: the log says what is lost, nobody is there to
    // read a card.
    if (ValueTreeWrapper::readValue<bool> (runtimeProperties.getValueTree(), RuntimeProperties::QuitWithoutPromptsPropertyId))
        return true;

    // Put off once, to say what is lost; closing the card quits.
    auto* card = new TextDialog (unsavedAtQuitMessage + unsaved.joinIntoString (", ") + ".");
    card->outsideClickLocked = true;
    card->closeButton.setVisible (false);
    card->okButton.onClick = [this, card]
    {
        card->setVisible (false);
        agreeOnQuitState (RuntimeProperties::QuitStateQuit);
    };
    main->addDialog (card);
    return false;
}

bool MivuApplication::fitsWithin (juce::Rectangle<int> saved, juce::Rectangle<int> area)
{
    return saved.getX() >= area.getX() && saved.getY() >= area.getY()
        && saved.getRight() <= area.getRight() && saved.getBottom() <= area.getBottom();
}

void MivuApplication::applyWindowGeometry()
{
    auto gui = rootTree.getChildWithName (QuorventMainWindow::GuiId);
    const bool found = gui.isValid();

    if (found)
    {
        mainWindow->setGuiTree (gui);

        const juce::Rectangle<int> saved ((int) gui.getProperty (QuorventMainWindow::BoundsXPropertyId),
                                          (int) gui.getProperty (QuorventMainWindow::BoundsYPropertyId),
                                          (int) gui.getProperty (QuorventMainWindow::BoundsWidthPropertyId),
                                          (int) gui.getProperty (QuorventMainWindow::BoundsHeightPropertyId));

        if (fitsWithin (saved, juce::Desktop::getInstance().getDisplays().getTotalBounds (true)))
        {
            // The window's own handlers store what it actually gets.
            mainWindow->setBounds (saved);
            return;
        }
    }

    mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());

    if (! found)
    {
        gui = juce::ValueTree (QuorventMainWindow::GuiId);
        mainWindow->setGuiTree (gui);
        rootTree.appendChild (gui, nullptr);
    }

    gui.setProperty (QuorventMainWindow::BoundsXPropertyId, mainWindow->getX(), nullptr);
    gui.setProperty (QuorventMainWindow::BoundsYPropertyId, mainWindow->getY(), nullptr);
    gui.setProperty (QuorventMainWindow::BoundsWidthPropertyId, mainWindow->getWidth(), nullptr);
    gui.setProperty (QuorventMainWindow::BoundsHeightPropertyId, mainWindow->getHeight(), nullptr);
}

void MivuApplication::anotherInstanceStarted (const juce::String&)
{
    if (mainWindow == nullptr)
        return;

    DebugLog ("MivuApplication", "Another start on this data folder: showing the window");

    WindowRaiser::bringToFront (*mainWindow);
}

void MivuApplication::loopEnding()
{
    // What the scans still read would only be posted behind the quit; what
    // is queued to be written is written when the managers go.
    songManager.stopScanning();
    presetManager.stopScanning();
}

void MivuApplication::shutdown()
{
    // Whatever is being downloaded, and by whom, ends now: no owner below
    // waits on a server.
    CheckedFetch::cancelAll();

    // The upload windows belong to no other window; they go first.
    FirmwareUploadStatusLog::closeOpenWindows();

    // Before the message loop and the engine go: the firmware log is written,
    // the update thread stops and nothing it posts outlives the message manager.
    FirmwareUpdaterService::resetInstance();
    CloudHost::attachToSettings ({});

    QuorventApplication::shutdown();
}
