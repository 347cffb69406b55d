#include "app/AppDataFolder.h"
#include "app/AppConstants.h"

#include <cstdlib>

namespace AppDataFolder
{
    juce::File userApplicationDataDirectory()
    {
        // The XDG rule ignores relative values. juce::File would take "~"
        // for absolute, so test for the leading slash ourselves.
        if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"))
        {
            const juce::String path = juce::String::fromUTF8 (configHome);

            if (path.startsWithChar ('/'))
                return juce::File (path);
        }

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    }

    juce::File applicationDirectory()
    {
        return userApplicationDataDirectory()
            .getChildFile (AppConstants::CompanyName)
            .getChildFile (AppConstants::ApplicationName);
    }
}
