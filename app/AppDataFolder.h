#pragma once

#include <juce_core/juce_core.h>

// Where the application keeps its files. Resolved here rather than through
// juce::File::userApplicationDataDirectory, which on Linux ignores the
// XDG_CONFIG_HOME variable.
namespace AppDataFolder
{
    // $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    juce::File userApplicationDataDirectory();

    // userApplicationDataDirectory()/Quorvent/Mivu. Not created here.
    juce::File applicationDirectory();
}
