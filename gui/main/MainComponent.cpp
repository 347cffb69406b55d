#include "gui/main/MainComponent.h"

#include "gui/main/OpenGLInfo.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/DebugLog.h"
#include "gui/dialogs/SongSyncDialog.h"
#include "gui/dialogs/TextDialog.h"
#include "gui/dialogs/TwoButtonDialog.h"
#include "gui/firmware/FirmwareUpdateAvailable.h"
#include "gui/firmware/FirmwareWarningDialog.h"
#include "gui/firmware/FwUpdateQueryDialog.h"
#include "gui/main/DialogHosting.h"
#include "gui/widgets/MivuColors.h"
#include "link/UniqueBluetoothMidiDevicePairingDialogue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
    bool openGLSwitchedOff()
    {
        const char* value = std::getenv (MainComponent::noOpenGLVariable);
        return value != nullptr && std::strcmp (value, "1") == 0;
    }
}

MainComponent::MainComponent (juce::ValueTree persistent, juce::ValueTree runtime)
{
    setName ("MainComponent");

    requestQuit = []
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };

    overlay.setOpaque (false);

    if (! openGLSwitchedOff())
    {
        openGLContext.setComponentPaintingEnabled (true);
        openGLContext.attachTo (*this);
    }

    setOpaque (true);

    addAndMakeVisible (disconnectedComponent);
    addAndMakeVisible (content);
    addAndMakeVisible (header);

    addChildComponent (overlay);
    overlay.onClick = [this]
    {
        if (ValueTreeWrapper::readValue<bool> (uiProperties.getValueTree(), UiProperties::SettingsViewStatePropertyId))
            uiProperties.setValue (false, UiProperties::SettingsViewStatePropertyId, true);
    };

    addChildComponent (settingsPanel);
    settingsPanel.setAlwaysOnTop (true);

    addAndMakeVisible (splashScreen);
    splashScreen.setAlwaysOnTop (true);

    init (persistent, runtime);

    setSize (975, 665);
}

MainComponent::~MainComponent()
{
    // No frame may be rendered from a tree that is being taken apart.
    openGLContext.detach();
}

MainComponent* MainComponent::find (juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* main = dynamic_cast<MainComponent*> (c))
            return main;

    return nullptr;
}

void MainComponent::init (juce::ValueTree persistent, juce::ValueTree runtime)
{
    uiProperties.onSettingsViewStateChange = [this] (bool shown) { showSettings (shown); };
    uiProperties.onTutorialsViewStateChange = [this] (bool shown) { showTutorials (shown); };
    uiProperties.onLoadingIndicatorVisibleChange = [this] (bool visible, bool force) { showLoadingOverlay (visible, force); };
    uiProperties.onBluetoothButtonClicked = [] { UniqueBluetoothMidiDevicePairingDialogue::open (nullptr); };
    uiProperties.wrap (runtime);
    uiProperties.startListening();

    runtimeProperties.onSystemRequestedQuit = [this] { onQuitRequested(); };
    runtimeProperties.wrap (runtime);
    runtimeProperties.startListening();

    content.init (persistent, runtime);
    settingsPanel.init (persistent, runtime);
    header.init (persistent, runtime);

    appProperties.wrap (persistent);

    mivuProperties.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus status)
    {
        updateConnectionStatus (status);
        firmwareWarningHandled = false;
    };
    mivuProperties.onHardwareSerialNumberChange = [this] (juce::String serial) { onSerialNumberChanged (serial); };
    mivuProperties.wrap (runtime);
    mivuProperties.startListening();

    mivuRuntimeProperties.onUsingLegacyCommsFormatChange = [this] (bool legacy) { onLegacyCommsFormatChanged (legacy); };
    mivuRuntimeProperties.onSerialPortOpenProblemChange = [this] (MivuRuntimeProperties::SerialPortOpenProblem problem)
    {
        showPortProblem (problem);
    };
    mivuRuntimeProperties.wrap (runtime);
    mivuRuntimeProperties.startListening();

    songEditBufferInterface.wrap (runtime);

    persistentRoot = persistent;
    runtimeRoot = runtime;

    updateConnectionStatus ((MivuProperties::ConnectionStatus) ValueTreeWrapper::readValue<int> (
        mivuProperties.getValueTree(), MivuProperties::ConnectionStatusPropertyId));

    // Found before the window opened.
    showPortProblem (mivuRuntimeProperties.getSerialPortOpenProblem());

    songLibraryInterface.init (runtime);

    juce::MessageManager::callAsync ([main = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (main != nullptr)
            main->offerFirmwareUpdateAtStartUp();
    });

    resized();
}

void MainComponent::onSerialNumberChanged (const juce::String& serial)
{
    // Ten characters: a unit of the newer edition, which this application cannot serve.
    if (serial.length() != 10)
        return;

    // "OK" gets a function that does nothing, so that the card shows it.
    addDialog (new TwoButtonDialog (newerEditionMessage + newerEditionDownloadsUrl, TwoButtonDialog::ButtonAction (juce::String(), nullptr),
                                    TwoButtonDialog::ButtonAction ("OK", [] {}), nullptr));
    mivuProperties.setValue<int> (MivuProperties::unsupportedDevice, MivuProperties::ConnectionStatusPropertyId, false);
}

void MainComponent::onLegacyCommsFormatChanged (bool legacy)
{
    if (! legacy || firmwareWarningHandled)
        return;

    if (firmwareWarningDialog != nullptr && firmwareWarningDialog->isVisible())
        return;

    auto* warning = new FirmwareWarningDialog (runtimeRoot, [this] { firmwareWarningHandled = true; });
    firmwareWarningDialog = warning;
    addDialog (warning);
    warning->setAlwaysOnTop (true);
    warning->toFront (false);
}

void MainComponent::offerFirmwareUpdateAtStartUp()
{
    if (appProperties.getCommType() != serialCommType)
        return;

    const auto version = ValueTreeWrapper::readValue<juce::String> (mivuProperties.getValueTree(), MivuProperties::FirmwareVersionId);
    if (! FirmwareUpdaterService::getInstance().isUpdateAvailable (version))
        return;

    auto* offer = new FirmwareUpdateAvailable (runtimeRoot);
    offer->setAlwaysOnTop (true);
    offer->setUpdateFunction ([this] { settingsPanel.settingsList.doFirmwareUpdate(); });
    addDialog (offer);
    offer->toFront (false);
    splashScreen.toFront (false);
}

void MainComponent::paint (juce::Graphics& g)
{
    const int height = getHeight();
    const auto top = (float) juce::jmin (height, header.getHeight());

    g.setGradientFill (juce::ColourGradient (MivuColors::BrowserBackgroundGradientTop, 0.0f, top,
                                             MivuColors::BrowserBackgroundGradientBot, 0.0f, (float) height, false));
    g.fillAll();

    // Only the render thread has this context current.
    if (juce::OpenGLContext::getCurrentContext() == &openGLContext)
        openGLContext.executeOnGLThread ([] (juce::OpenGLContext& context) { logGlInfoOnce (context); }, false);
}

void MainComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    disconnectedComponent.setBounds (0, 0, w, h);

    const int headerBottom = juce::jmin (h, headerHeight);
    header.setBounds (0, 0, w, headerBottom);
    content.setBounds (0, headerBottom, w, h - headerBottom);

    const int panelWidth = w < 860 ? w - 30 : 830;
    const int panelHeight = h < 460 ? h - 30 : 430;
    settingsPanel.setBounds (w / 2 - panelWidth / 2, h / 2 - panelHeight / 2, panelWidth, panelHeight);

    if (settingsPanel.isVisible())
    {
        overlay.toFront (false);
        settingsPanel.toFront (false);
    }

    disconnectedComponent.toFront (false);

    if (tutorials != nullptr)
        tutorials->setBounds (0, headerBottom, w, h - headerBottom);

    overlay.setBounds (0, 0, w, h);
    splashScreen.setBounds (0, 0, w, h);

    if (welcomeOverlay.isVisible())
        welcomeOverlay.setBounds (0, 0, w, h);

    for (auto* dialog : dialogs)
        dialog->setBounds (0, 0, w, h);

    if (loadingOverlay != nullptr)
    {
        loadingOverlay->setBounds (0, 0, w, h);
        if (auto* tile = loadingIndicatorTile.getComponent(); tile != nullptr && tile->isShowing() && isParentOf (tile))
            loadingOverlay->setIndicatorPlace (getLocalArea (tile, loadingIndicatorPicture), getLocalArea (tile, tile->getLocalBounds()));
        else
            loadingOverlay->setIndicatorPlace ({}, {});
        loadingOverlay->toFront (false);

        // Every open dialog stays above it, so a question asked while the
        // device is busy (the quit prompt among them) can be answered.
        for (auto* dialog : dialogs)
        {
            if (dialog->isVisible())
            {
                loadingOverlay->toBehind (dialog);
                break;
            }
        }
    }
}

void MainComponent::updateConnectionStatus (MivuProperties::ConnectionStatus status)
{
    disconnectedComponent.setVisible (false);

    if (status != MivuProperties::connected)
    {
        loadingOverlay.reset();
        loadingIndicatorTile = nullptr;
        retryQuitWhenIdle();
    }

    // A running feed read or firmware job already deals with the device.
    if (status == MivuProperties::inDfuMode && ! FirmwareUpdaterService::getInstance().isThreadRunning())
        addDialog (new FwUpdateQueryDialog (runtimeRoot));
}

juce::String MainComponent::portProblemMessage (const MivuRuntimeProperties::SerialPortOpenProblem& problem)
{
    const auto reason = juce::String (std::strerror (problem.error));

    if (problem.error == EBUSY)
        return "The port " + problem.port + " is busy (" + reason + "): another program is using it. "
               "ModemManager looks at new USB devices for a short while; if the port stays busy, close the "
               "program that holds it, or install the udev rule of the README's \"First steps\", which keeps "
               "ModemManager away from the Mivu.";

    return "Mivu Companion may not open the port " + problem.port + " (" + reason + "). "
           "Add your user to the group \"dialout\" (sudo adduser $USER dialout) and log in again, "
           "or install the udev rule of the README's \"First steps\" and plug the Mivu in again.";
}

void MainComponent::showPortProblem (const MivuRuntimeProperties::SerialPortOpenProblem& problem)
{
    // What the card said no longer holds.
    if (portProblemCard != nullptr)
        portProblemCard->setVisible (false);

    if (! problem.isProblem())
        return;

    DebugLog ("MainComponent", "Told the user: " + portProblemMessage (problem));
    auto* card = new TextDialog (portProblemMessage (problem));
    portProblemCard = card;
    addDialog (card);
}

void MainComponent::addDialog (DialogBase* dialog)
{
    addHostedDialog (dialogs, *this, dialog);
    resized();
}

void MainComponent::placeLoadingIndicator (juce::Component& tile, juce::Rectangle<int> pictureArea)
{
    loadingIndicatorTile = &tile;
    loadingIndicatorPicture = pictureArea;
}

void MainComponent::setActivePopup (std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& popup, juce::Point<int> anchor)
{
    popupHost.show (popup, anchor);
}

void MainComponent::showSettings (bool shown)
{
    overlay.setVisible (shown);
    settingsPanel.setVisible (shown);

    if (shown)
        settingsPanel.toFront (false);

    resized();
}

void MainComponent::showTutorials (bool shown)
{
    if (shown)
    {
        tutorials.reset();
        tutorials = std::make_unique<TutorialComponent> (runtimeRoot, true, true,
                                                         VideoRoundCornerInfo { this, TutorialComponent::gradientTop,
                                                                                TutorialComponent::gradientBottom });
        addAndMakeVisible (*tutorials);
        uiProperties.setValue (false, UiProperties::SettingsViewStatePropertyId, true);
    }
    else
    {
        tutorials.reset();
    }

    resized();
}

void MainComponent::showLoadingOverlay (bool visible, bool force)
{
    const auto status = ValueTreeWrapper::readValue<int> (mivuProperties.getValueTree(), MivuProperties::ConnectionStatusPropertyId);

    if (! visible || (! force && status != MivuProperties::connected))
    {
        loadingOverlay.reset();
        loadingIndicatorTile = nullptr;
        retryQuitWhenIdle();
        return;
    }

    loadingOverlay.reset();
    loadingOverlay = std::make_unique<FullScreenLoadingOverlay>();
    loadingOverlay->init (runtimeRoot);
    addAndMakeVisible (*loadingOverlay);
    loadingOverlay->setAlwaysOnTop (true);
    loadingOverlay->toFront (false);
    resized();
}

void MainComponent::onQuitRequested()
{
    if (settingsPanel.isVisible())
    {
        overlay.setVisible (false);
        settingsPanel.setVisible (false);
        resized();
    }

    const auto preferred = ValueTreeWrapper::readValue<int> (runtimeProperties.getValueTree(),
                                                             RuntimeProperties::PreferredQuitStatePropertyId);

    // The other listeners decide after this one: whether a transfer refused
    // the quit is seen once the whole request is over.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (safe != nullptr)
            safe->checkRefusedQuit();
    });

    // One prompt and one save at a time: the request that opened them still
    // decides, so this one is put off.
    if (savePromptOpen || saveRunning)
    {
        if (savePromptOpen)
        {
            quitPutOff = true;
            preferredQuitStateBeforePutOff = preferred;
        }

        runtimeProperties.setValue<int> (RuntimeProperties::QuitStateStay, RuntimeProperties::PreferredQuitStatePropertyId, false);
        return;
    }

    if (preferred == RuntimeProperties::QuitStateStay)
        return;

    // The desktop is closing: nobody is there to answer.
    if (isQuittingWithoutPrompts())
        return;

    if (ValueTreeWrapper::readValue<int> (mivuProperties.getValueTree(), MivuProperties::ConnectionStatusPropertyId)
        != MivuProperties::connected)
        return;

    if (! songEditBufferInterface.isEditBufferModified())
        return;

    songLibraryInterface.saveSong (
        [this] (std::function<void (bool)> decide) { askToSaveLoops (std::move (decide)); },
        [this]
        {
            saveRunning = true;
            uiProperties.setLoadingIndicatorVisible (true, true, true);
            runtimeProperties.setValue<int> (RuntimeProperties::QuitStateStay, RuntimeProperties::PreferredQuitStatePropertyId, false);
        },
        [this]
        {
            saveRunning = false;
            uiProperties.setLoadingIndicatorVisible (false, true, true);
            runtimeProperties.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::QuitStatePropertyId, false);
        },
        [this]
        {
            saveRunning = false;
            uiProperties.setLoadingIndicatorVisible (false, true, true);
            tellQuitNotSaved();
        });
}

DialogBase* MainComponent::addQuitCard (const juce::String& message, TwoButtonDialog::ButtonAction first,
                                        TwoButtonDialog::ButtonAction second)
{
    // Only its buttons answer it.
    auto* card = new TwoButtonDialog (message, std::move (first), std::move (second), nullptr);
    card->outsideClickLocked = true;
    card->closeButton.setVisible (false);
    addDialog (card);
    return card;
}

void MainComponent::tellQuitNotSaved()
{
    // Nothing quits or vanishes unannounced: the user decides.
    quitNotSavedCard = addQuitCard (quitNotSavedMessage, TwoButtonDialog::ButtonAction ("STAY", [] {}),
                                    TwoButtonDialog::ButtonAction ("QUIT ANYWAY", [this]
                                    {
                                        runtimeProperties.setValue<int> (RuntimeProperties::QuitStateQuit,
                                                                         RuntimeProperties::QuitStatePropertyId, false);
                                    }));
}

bool MainComponent::isQuittingWithoutPrompts() const
{
    return ValueTreeWrapper::readValue<bool> (runtimeProperties.getValueTree(), RuntimeProperties::QuitWithoutPromptsPropertyId);
}

void MainComponent::checkRefusedQuit()
{
    // The prompt and the save it starts decide for themselves.
    if (savePromptOpen || saveRunning || loadingOverlay == nullptr)
        return;

    if (ValueTreeWrapper::readValue<int> (runtimeProperties.getValueTree(), RuntimeProperties::PreferredQuitStatePropertyId)
        != RuntimeProperties::QuitStateStay)
        return;

    // A quit the desktop asked for waits too, with nobody there to tell.
    waitingToQuit = true;
    if (isQuittingWithoutPrompts() || (quitWaitCard != nullptr && quitWaitCard->isVisible()))
        return;

    quitWaitCard = addQuitCard (quitWaitMessage, TwoButtonDialog::ButtonAction (juce::String(), nullptr),
                                TwoButtonDialog::ButtonAction ("DON'T QUIT", [this] { waitingToQuit = false; }));
}

void MainComponent::retryQuitWhenIdle()
{
    if (! waitingToQuit)
        return;

    // Posted, so that every listener of the ending transfer has let go of
    // its veto first.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (safe == nullptr || ! safe->waitingToQuit || safe->loadingOverlay != nullptr)
            return;

        safe->stopWaitingToQuit();
        if (auto ask = safe->requestQuit)
            ask();
    });
}

void MainComponent::stopWaitingToQuit()
{
    waitingToQuit = false;
    if (quitWaitCard != nullptr)
        quitWaitCard->setVisible (false);
}

void MainComponent::askToSaveLoops (std::function<void (bool)> decide)
{
    auto* prompt = new ModalSongSaveDialog (runtimeRoot, [this, decide] (bool save)
    {
        if (! save && quitPutOff)
            runtimeProperties.setValue<int> (preferredQuitStateBeforePutOff, RuntimeProperties::PreferredQuitStatePropertyId, false);

        quitPutOff = false;
        decide (save);
    });

    // Only its two buttons end it.
    prompt->outsideClickLocked = true;
    prompt->closeButton.setVisible (false);

    savePromptOpen = true;
    quitPutOff = false;
    addDialog (prompt);

    // Returns once a button has hidden the prompt; events, device results
    // and timers are handled meanwhile.
    prompt->runModalLoop();
    savePromptOpen = false;
}
