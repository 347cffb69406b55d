#include "app/AppUpdaterDelegate.h"
#include "app/AppUpdater.h"

AppUpdaterDelegate& AppUpdaterDelegate::getInstance()
{
    // Thread-safe first construction.
    static AppUpdaterDelegate instance;
    return instance;
}

void AppUpdaterDelegate::foundValidUpdate (const juce::String&)
{
    AppUpdater::getInstance().log ("A new update has been found", AppUpdater::info);
}

void AppUpdaterDelegate::abortedWithError (const juce::String& description)
{
    AppUpdater::getInstance().log ("Automatic update failed: " + description, AppUpdater::error);
}
