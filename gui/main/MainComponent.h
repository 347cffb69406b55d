#pragma once

#include "device/MivuProperties.h"
#include "device/MivuRuntimeProperties.h"
#include "foundation/MivuAppProperties.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/UiProperties.h"
#include "gui/content/ContentComponent.h"
#include "gui/dialogs/DialogBase.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/TwoButtonDialog.h"
#include "gui/header/HeaderComponent.h"
#include "gui/main/FullScreenLoadingOverlay.h"
#include "gui/main/MivuDisconnectedComponent.h"
#include "gui/main/MivuSplashScreen.h"
#include "gui/main/OverlayComponent.h"
#include "gui/main/PopupHost.h"
#include "gui/settings/GlobalSettingsComponentContainer.h"
#include "gui/tutorials/TutorialComponent.h"
#include "gui/tutorials/WelcomeComponent.h"
#include "gui/widgets/HorizontalPopupMenuComponent.h"
#include "songs/SongEditBufferInterface.h"
#include "songs/SongLibraryInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

// The root component of the main window: every screen of the window as a
// layer, and the host of the layers other components hand over (dialogs,
// the popup menu) or ask for through the "UI" tree (settings panel,
// tutorials, loading overlay, pairing window). Everything runs on the
// message thread, except paint, which the OpenGL render thread calls.
class MainComponent : public juce::Component, public DialogHost
{
public:
    MainComponent (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);
    ~MainComponent() override;

    // With this environment variable set to 1, nothing is rendered through
    // OpenGL: for displays whose GLX misbehaves.
    inline static const char* const noOpenGLVariable = "MIVU_NO_OPENGL";

    static constexpr int headerHeight = 53;

    // The nearest MainComponent: the component itself or one of its
    // parents; null when there is none (the caller then shows nothing).
    static MainComponent* find (juce::Component* component);

    void init (juce::ValueTree persistentRoot, juce::ValueTree runtimeRoot);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void updateConnectionStatus (MivuProperties::ConnectionStatus status);

    // Takes ownership of the dialog and shows it over every other layer.
    // Hidden dialogs leave at once and are deleted once the running message
    // has returned.
    void addDialog (DialogBase* dialog) override;

    // The next loading overlay, until it goes, puts its indicator into this
    // area of `tile` (its picture) and keeps the rest of the tile clear, as
    // long as the tile is on screen; otherwise it takes the window's middle.
    void placeLoadingIndicator (juce::Component& tile, juce::Rectangle<int> pictureArea);

    // Shows the popup (taken out of `popup`) with its top edge at the
    // anchor's y, centred on its x, in this component's coordinates.
    void setActivePopup (std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& popup, juce::Point<int> anchor);

    juce::ValueTree persistentRoot;
    juce::ValueTree runtimeRoot;
    UiProperties uiProperties;
    MivuRuntimeProperties mivuRuntimeProperties;
    MivuProperties mivuProperties;
    MivuAppProperties appProperties;
    SongEditBufferInterface songEditBufferInterface;
    SongLibraryInterface songLibraryInterface;
    RuntimeProperties runtimeProperties;
    MivuDisconnectedComponent disconnectedComponent;
    HeaderComponent header;
    ContentComponent content;
    GlobalSettingsComponentContainer settingsPanel;
    std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent> activePopup;
    OverlayComponent overlay;
    juce::OpenGLContext openGLContext;
    MivuSplashScreen splashScreen;
    WelcomeScreen::WelcomeComponent welcomeOverlay;
    std::unique_ptr<TutorialComponent> tutorials;
    juce::OwnedArray<DialogBase> dialogs;
    juce::Component::SafePointer<DialogBase> firmwareWarningDialog;
    bool firmwareWarningHandled = false;
    std::unique_ptr<FullScreenLoadingOverlay> loadingOverlay;
    juce::Component::SafePointer<juce::Component> loadingIndicatorTile;
    juce::Rectangle<int> loadingIndicatorPicture;

    // How a put-off quit is asked for again once the work that refused it
    // has ended: the application's own quit request.
    std::function<void()> requestQuit;

    // A quit refused while a transfer ran: the card that says the
    // application quits once it is done (and lets the user stay).
    bool isWaitingToQuit() const noexcept { return waitingToQuit; }
    juce::Component::SafePointer<DialogBase> quitWaitCard;
    juce::Component::SafePointer<DialogBase> quitNotSavedCard;

    inline static const juce::String quitWaitMessage {
        "Mivu Companion will quit as soon as the Mivu has finished what it is doing."
    };
    inline static const juce::String quitNotSavedMessage {
        "The song could not be saved because the Mivu was disconnected."
    };

    // A port the Mivu may sit behind that could not be opened for a reason
    // the user can mend: one card, shown again only once the reason changed.
    juce::Component::SafePointer<DialogBase> portProblemCard;
    static juce::String portProblemMessage (const MivuRuntimeProperties::SerialPortOpenProblem& problem);

    bool isRenderingThroughOpenGL() const noexcept { return openGLContext.getTargetComponent() != nullptr; }

    inline static const juce::String newerEditionMessage { "MIVU 2 DETECTED\n\n For Mivu 2, download the Mivu 2 app at\n" };
    // The maker's downloads page (a placeholder until the real address is known).
    inline static const juce::String newerEditionDownloadsUrl { "https://www.mivu.example/downloads" };

private:
    void onSerialNumberChanged (const juce::String& serial);
    void onLegacyCommsFormatChanged (bool legacy);
    void showPortProblem (const MivuRuntimeProperties::SerialPortOpenProblem& problem);
    void offerFirmwareUpdateAtStartUp();
    void showSettings (bool shown);
    void showTutorials (bool shown);
    void showLoadingOverlay (bool visible, bool force);
    void onQuitRequested();
    void askToSaveLoops (std::function<void (bool)> decide);
    DialogBase* addQuitCard (const juce::String& message, TwoButtonDialog::ButtonAction first, TwoButtonDialog::ButtonAction second);
    void tellQuitNotSaved();
    void checkRefusedQuit();
    bool isQuittingWithoutPrompts() const;
    void retryQuitWhenIdle();
    void stopWaitingToQuit();

    // The quit prompt's nested loop runs, or the save it started does; a
    // quit request meanwhile is put off, and the value it put off is given
    // back when the prompt is answered "DISCARD".
    bool savePromptOpen = false;
    bool saveRunning = false;
    bool quitPutOff = false;
    int preferredQuitStateBeforePutOff = RuntimeProperties::QuitStateQuit;
    bool waitingToQuit = false;

    // After the popup it holds, so it goes first.
    PopupHost popupHost { *this, activePopup };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
