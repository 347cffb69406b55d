#pragma once

#include "tests/support/UniqueTempFolder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>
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
    // A copy of a stand-in tool in a temporary folder whose name holds spaces
    // and shell metacharacters, so anything that went through a shell would
    // break. Its state files sit beside it (see the scripts). Removed with
    // the object.
    struct StandInTool
    {
        StandInTool (const juce::String& script, const juce::String& executableName)
            : executable (folder.getChildFile (executableName))
        {
            juce::File (script).copyFileTo (executable);
            juce::File (script).getSiblingFile ("StandInState.sh").copyFileTo (folder.getChildFile ("StandInState.sh"));
            executable.setExecutePermission (true);
        }

        ~StandInTool()
        {
            folder.deleteRecursively();
        }

        // One entry per run, its arguments in order.
        std::vector<juce::StringArray> runs() const
        {
            std::vector<juce::StringArray> result;
            for (auto& line : juce::StringArray::fromLines (folder.getChildFile ("argv.log").loadFileAsString()))
                if (line.isNotEmpty())
                    result.push_back (juce::StringArray::fromTokens (line, "\t", {}));
            return result;
        }

        // Start and end times of the runs, in milliseconds of the wall clock.
        std::vector<double> startTimesMs() const { return timesIn ("starts.log"); }
        std::vector<double> endTimesMs() const { return timesIn ("ends.log"); }

        // The process id of each run.
        std::vector<int> processIds() const
        {
            std::vector<int> result;
            for (auto& line : juce::StringArray::fromLines (folder.getChildFile ("pids.log").loadFileAsString()))
                if (line.isNotEmpty())
                    result.push_back (line.getIntValue());
            return result;
        }

        // A state file the flash stand-in reads ("run-seconds", "hang").
        void setState (const juce::String& name, const juce::String& text) const
        {
            folder.getChildFile (name).replaceWithText (text);
        }

        // Exit codes of the next runs that take one, in order.
        void queueExitCodes (std::initializer_list<int> codes) const
        {
            juce::String text;
            for (int code : codes)
                text << code << "\n";
            folder.getChildFile ("exit-codes").appendText (text);
        }

        void setListingCase (const juce::String& listingCase) const
        {
            folder.getChildFile ("listing-case").replaceWithText (listingCase);
        }

        // Files the dfu-util stand-in received with -D, in order.
        juce::Array<juce::File> receivedFiles() const
        {
            auto files = folder.getChildFile ("received").findChildFiles (juce::File::findFiles, false);
            std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
            {
                return a.getFileName().getIntValue() < b.getFileName().getIntValue();
            });
            return files;
        }

        juce::File folder { makeUniqueTempFolder ("flash tools; touch pwned $(id)") };
        juce::File executable;

    private:
        std::vector<double> timesIn (const juce::String& name) const
        {
            std::vector<double> result;
            for (auto& line : juce::StringArray::fromLines (folder.getChildFile (name).loadFileAsString()))
                if (line.isNotEmpty())
                    result.push_back ((double) line.getLargeIntValue() / 1.0e6);
            return result;
        }
    };

    struct StandInDfuTool : StandInTool
    {
        StandInDfuTool() : StandInTool (MIVU_DFU_STANDIN, "dfu-util") {}
    };

#ifdef MIVU_FLASH_STANDIN
    struct StandInFlashTool : StandInTool
    {
        explicit StandInFlashTool (const juce::String& executableName) : StandInTool (MIVU_FLASH_STANDIN, executableName) {}
    };
#endif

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
