#pragma once

#include "app/DataFolderInstance.h"
#include "app/QuitSignals.h"
#include "foundation/RuntimeProperties.h"
#include "foundation/ValueTreeFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

// The reusable half of the application object: the data folder, the settings
// file, the log file, the quit handshake and the (empty) command and menu
// hooks. The product's own start-up lives in appInit.
class QuorventApplication : public juce::JUCEApplication,
                            private juce::Timer,
                            public juce::AsyncUpdater
{
public:
    // A menu-bar model over the application's menu hooks. It is created but
    // never installed as the menu bar.
    class MainMenuModel : public juce::MenuBarModel
    {
    public:
        explicit MainMenuModel (QuorventApplication& owner) : app (owner) {}

        juce::StringArray getMenuBarNames() override;
        juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
        void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    private:
        QuorventApplication& app;
    };

    static constexpr int timerPeriodMs = 125;

    // How long a quit without prompts waits for a component that puts it off
    // (a transfer to the device) before it goes ahead anyway; a file being
    // flashed is always waited for.
    static constexpr int quitWithoutPromptsGraceMs = 3000;

    explicit QuorventApplication (const juce::Identifier& rootType);
    ~QuorventApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;

    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    bool perform (const InvocationInfo& info) override;

    virtual void appInit (const juce::String& commandLine) = 0;
    virtual juce::StringArray getMenuNames();
    virtual void createMenu (juce::PopupMenu& menu, const juce::String& menuName);
    virtual void handleMainMenuCommand (int commandId);
    virtual void addMenuItemsToAppleMenu();

    void handleAsyncUpdate() override;

    // The desktop is closing (SIGTERM, SIGHUP): the quit request of the close
    // button with "quitWithoutPrompts" set in the run-time tree, going ahead
    // after quitWithoutPromptsGraceMs even when put off.
    void quitWithoutPrompts();

    // Takes the data folder for this process before initialise; a later
    // start on a folder held by a running copy asks that copy to show its
    // window and ends here, starting nothing.
    bool initialiseApp() override;

    // The agreed quit state the timer looks at (RuntimeProperties::QuitState).
    int getQuitState() const noexcept { return quitState.load(); }
    // Whether the timer that ends the event loop is watching a quit request.
    bool isWatchingQuit() const noexcept { return isTimerRunning(); }

protected:
    // "Mivu" inside "Quorvent" inside the user's application-data folder.
    juce::File findAppDirectory();

    // Every quit the components agreed to passes here, whether from a
    // request (systemRequestedQuit) or from "quitState" 1 written by one that
    // had put it off: false puts it off once more, and whatever holds it
    // lets it go later through "quitState". Here a firmware update that has
    // begun holds it; an override adds its own holds after this one's.
    virtual bool quitMayGoAhead();

    // The quit state as agreed, through quitMayGoAhead; starts the timer.
    void agreeOnQuitState (int state);

    // The quit goes ahead: called once it is agreed (or its grace is over),
    // before the message loop is told to stop, while messages queued before
    // that are still to run. Work that would only keep the loop busy (a
    // folder scan) stops here.
    virtual void loopEnding();

    // First, so they go last: the folder stays held and the quit signals
    // caught until the last file has been written.
    DataFolderInstance dataFolderInstance;
    std::unique_ptr<QuitSignals> quitSignals;

    juce::ValueTree rootTree;
    RuntimeProperties runtimeProperties;
    const juce::Identifier rootTreeType;
    ValueTreeFile settingsFile;
    juce::File appDirectory;
    std::unique_ptr<juce::FileLogger> fileLogger;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::atomic<int> quitState { RuntimeProperties::QuitStateStay };
    std::unique_ptr<MainMenuModel> menuModel;

private:
    // The timer runs from the first quit request on, so an idle application
    // is not woken for it.
    void watchQuit();
    void timerCallback() override;

    juce::uint32 quitWithoutPromptsDeadline = 0;

    JUCE_DECLARE_NON_COPYABLE (QuorventApplication)
};
