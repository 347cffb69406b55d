#include "app/QuorventApplication.h"

#include "app/AppConstants.h"
#include "app/AppDataFolder.h"
#include "app/AppLogFile.h"
#include "app/CrashHandler.h"
#include "firmware/FirmwareUpdaterService.h"
#include "foundation/DebugLog.h"

#include <cstdio>

juce::StringArray QuorventApplication::MainMenuModel::getMenuBarNames()
{
    return app.getMenuNames();
}

juce::PopupMenu QuorventApplication::MainMenuModel::getMenuForIndex (int, const juce::String& menuName)
{
    juce::PopupMenu menu;
    app.createMenu (menu, menuName);
    return menu;
}

void QuorventApplication::MainMenuModel::menuItemSelected (int, int) {}

QuorventApplication::QuorventApplication (const juce::Identifier& rootType)
    : rootTreeType (rootType)
{
}

QuorventApplication::~QuorventApplication()
{
    stopTimer();
    cancelPendingUpdate();
}

const juce::String QuorventApplication::getApplicationName()    { return AppConstants::ApplicationName; }
const juce::String QuorventApplication::getApplicationVersion() { return AppConstants::ApplicationVersion; }
bool QuorventApplication::moreThanOneInstanceAllowed()          { return false; }
void QuorventApplication::anotherInstanceStarted (const juce::String&) {}

bool QuorventApplication::initialiseApp()
{
    // JUCE's own check would lock one file per application name for the
    // whole machine and cannot reach the running copy on this platform; two
    // copies clash only over one data folder.
    if (! moreThanOneInstanceAllowed())
    {
        const auto folder = findAppDirectory();
        dataFolderInstance.onAnotherStart = [this] { anotherInstanceStarted ({}); };

        if (folder.createDirectory().wasOk() && ! dataFolderInstance.acquire (folder))
        {
            const bool told = DataFolderInstance::askHolderToShowItself (folder);
            std::fprintf (stderr, "%s is already running on \"%s\"%s\n", getApplicationName().toRawUTF8(),
                          folder.getFullPathName().toRawUTF8(), told ? "; its window was brought forward" : "");
            return false;
        }
    }

    initialise (getCommandLineParameters());
    return ! juce::MessageManager::getInstance()->hasStopMessageBeenSent();
}

juce::File QuorventApplication::findAppDirectory()
{
    return AppDataFolder::userApplicationDataDirectory()
        .getChildFile (AppConstants::CompanyName)
        .getChildFile (getApplicationName());
}

void QuorventApplication::initialise (const juce::String& commandLine)
{
    appDirectory = findAppDirectory();

    if (! appDirectory.isDirectory() && appDirectory.createDirectory().failed())
    {
        // Start-up goes on behind the alert; closing it ends the application.
        // Posted, so that it opens over the main window.
        juce::MessageManager::callAsync ([message = "Unable to create " + getApplicationName()
                                                    + " preferences directory, '"
                                                    + appDirectory.getFullPathName() + "'"]
        {
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::WarningIcon)
                                              .withTitle ("Application Startup Error")
                                              .withMessage (message)
                                              .withButton ("OK"),
                                          [] (int) { quit(); });
        });
    }

    fileLogger = AppLogFile::open (appDirectory, getApplicationName(), getApplicationVersion());
    CrashHandler::install();
    quitSignals = std::make_unique<QuitSignals> ([this] { quitWithoutPrompts(); });

    rootTree = juce::ValueTree (rootTreeType);

    // Never saved: it has no parent and no file.
    runtimeProperties.init (juce::ValueTree(), true);
    runtimeProperties.setValue<juce::String> (getApplicationVersion(), RuntimeProperties::AppVersionPropertyId, false);
    runtimeProperties.setValue<juce::String> (appDirectory.getFullPathName(), RuntimeProperties::AppDataPathPropertyId, false);

    runtimeProperties.onQuitStateChange = [this] (RuntimeProperties::QuitState state) { agreeOnQuitState ((int) state); };
    runtimeProperties.startListening();

    // Starts the writer, loads the file without saving it back and, for a
    // file that does not parse, logs the corrupted-file line itself.
    settingsFile.init (rootTree, appDirectory.getChildFile (getApplicationName() + AppConstants::PropertiesFileExtension));

    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    commandManager->registerAllCommandsForTarget (this);

    menuModel = std::make_unique<MainMenuModel> (*this);
    menuModel->setApplicationCommandManagerToWatch (commandManager.get());

    // Straight to the logger: no time stamp or source prefix.
    if (commandLine.isNotEmpty())
        juce::Logger::writeToLog ("Application received command line parameters: " + commandLine);

    appInit (commandLine);

    triggerAsyncUpdate();
}

void QuorventApplication::shutdown()
{
    AppLogFile::close();

   #if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu (nullptr);
   #endif
}

void QuorventApplication::systemRequestedQuit()
{
    runtimeProperties.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::PreferredQuitStatePropertyId, false);

    // Listeners run inside this write and may put the quit off by writing 0.
    runtimeProperties.triggerSystemRequestedQuit();

    agreeOnQuitState (ValueTreeWrapper::readValue<int> (runtimeProperties.getValueTree(),
                                                        RuntimeProperties::PreferredQuitStatePropertyId));
}

bool QuorventApplication::quitMayGoAhead()
{
    return ! FirmwareUpdaterService::putOffAgreedQuit();
}

void QuorventApplication::agreeOnQuitState (int state)
{
    if (state == RuntimeProperties::QuitStateQuit && ! quitMayGoAhead())
    {
        state = RuntimeProperties::QuitStateStay;

        // So that the "quitState" 1 that lets it go later is a change.
        if (ValueTreeWrapper::readValue<int> (runtimeProperties.getValueTree(), RuntimeProperties::QuitStatePropertyId)
            == RuntimeProperties::QuitStateQuit)
            runtimeProperties.setValue<int> (RuntimeProperties::QuitStateStay, RuntimeProperties::QuitStatePropertyId, false);
    }

    quitState.exchange (state);

    // Agreed: what only keeps the loop busy stops now, before the loop is
    // told to end.
    if (state == RuntimeProperties::QuitStateQuit)
        loopEnding();

    watchQuit();
}

void QuorventApplication::watchQuit()
{
    // An agreed quit goes at the next turn of the loop, not a period later.
    if (quitState.load() == RuntimeProperties::QuitStateQuit)
        startTimer (1);
    else if (! isTimerRunning())
        startTimer (timerPeriodMs);
}

void QuorventApplication::quitWithoutPrompts()
{
    DebugLog ("QuorventApplication", "Quit asked for by the system, without prompts");

    runtimeProperties.setValue<bool> (true, RuntimeProperties::QuitWithoutPromptsPropertyId, false);
    if (quitWithoutPromptsDeadline == 0)
        quitWithoutPromptsDeadline = juce::jmax<juce::uint32> (1, juce::Time::getMillisecondCounter() + quitWithoutPromptsGraceMs);

    systemRequestedQuit();
}

void QuorventApplication::loopEnding() {}

void QuorventApplication::suspended() { runtimeProperties.triggerAppSuspended(); }
void QuorventApplication::resumed()   { runtimeProperties.triggerAppResumed(); }

void QuorventApplication::timerCallback()
{
    if (quitState.load() == RuntimeProperties::QuitStateQuit)
    {
        quit();
        return;
    }

    // Past its grace a quit without prompts goes ahead, except over a file
    // being flashed: the firmware service lets the quit go once it is done.
    const bool graceOver = quitWithoutPromptsDeadline != 0
                        && (juce::int32) (juce::Time::getMillisecondCounter() - quitWithoutPromptsDeadline) >= 0;

    if (graceOver && ! FirmwareUpdaterService::isFlashingAFile())
    {
        DebugLog ("QuorventApplication", "Quitting without waiting any longer for what held the quit");
        loopEnding();
        quit();
        return;
    }

    // Put off with no deadline: the next request or quit-state change starts
    // the timer again.
    if (quitWithoutPromptsDeadline == 0)
        stopTimer();
}

void QuorventApplication::getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) {}
void QuorventApplication::getAllCommands (juce::Array<juce::CommandID>&) {}
bool QuorventApplication::perform (const InvocationInfo&) { return false; }

juce::StringArray QuorventApplication::getMenuNames()                  { return {}; }
void QuorventApplication::createMenu (juce::PopupMenu&, const juce::String&) {}
void QuorventApplication::handleMainMenuCommand (int)                  {}
void QuorventApplication::addMenuItemsToAppleMenu()                    {}

void QuorventApplication::handleAsyncUpdate()
{
    addMenuItemsToAppleMenu();
}
