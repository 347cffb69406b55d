#include "app/QuorventApplication.h"

#include "app/AppConstants.h"
#include "app/AppDataFolder.h"
#include "app/AppLogFile.h"
#include "app/CrashHandler.h"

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
bool QuorventApplication::moreThanOneInstanceAllowed()          { return true; }
void QuorventApplication::anotherInstanceStarted (const juce::String&) {}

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

    rootTree = juce::ValueTree (rootTreeType);

    // Never saved: it has no parent and no file.
    runtimeProperties.init (juce::ValueTree(), true);
    runtimeProperties.setValue<juce::String> (getApplicationVersion(), RuntimeProperties::AppVersionPropertyId, false);
    runtimeProperties.setValue<juce::String> (appDirectory.getFullPathName(), RuntimeProperties::AppDataPathPropertyId, false);

    runtimeProperties.onQuitStateChange = [this] (RuntimeProperties::QuitState state) { quitState.exchange ((int) state); };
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
    startTimer (timerPeriodMs);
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

    quitState.exchange (ValueTreeWrapper::readValue<int> (runtimeProperties.getValueTree(),
                                                          RuntimeProperties::PreferredQuitStatePropertyId));
}

void QuorventApplication::suspended() { runtimeProperties.triggerAppSuspended(); }
void QuorventApplication::resumed()   { runtimeProperties.triggerAppResumed(); }

void QuorventApplication::timerCallback()
{
    if (quitState.load() == RuntimeProperties::QuitStateQuit)
        quit();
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
