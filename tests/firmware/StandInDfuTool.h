#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <ostream>

namespace juce
{
    // Readable failure messages for line lists.
    inline void PrintTo (const StringArray& lines, std::ostream* stream)
    {
        *stream << "{";
        for (int i = 0; i < lines.size(); ++i)
            *stream << (i > 0 ? ", \"" : "\"") << lines[i] << "\"";
        *stream << "}";
    }
}

namespace mivutest
{
    // A copy of the stand-in dfu-util in a temporary folder whose name holds
    // spaces and shell metacharacters, so anything that went through a shell
    // would break. Removed with the object.
    struct StandInDfuTool
    {
        StandInDfuTool()
        {
            folder.createDirectory();
            juce::File (MIVU_DFU_STANDIN).copyFileTo (executable);
            executable.setExecutePermission (true);
        }

        ~StandInDfuTool()
        {
            folder.deleteRecursively();
        }

        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("dfu tools; touch pwned $(id)", {}, false) };
        juce::File executable { folder.getChildFile ("dfu-util") };
    };

    // Sets an environment variable for the scope (the stand-in reads its case
    // from MIVU_STANDIN_DFU_CASE), restoring the earlier value.
    struct ScopedEnvironment
    {
        ScopedEnvironment (const char* nameToSet, const juce::String& value) : name (nameToSet)
        {
            if (const char* old = std::getenv (name))
            {
                hadValue = true;
                oldValue = old;
            }
            ::setenv (name, value.toRawUTF8(), 1);
        }

        ~ScopedEnvironment()
        {
            if (hadValue)
                ::setenv (name, oldValue.toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

        const char* name;
        bool hadValue = false;
        juce::String oldValue;
    };
}
