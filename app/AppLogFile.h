#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The application's text log, "DebugLog" in the data folder. Each start trims
// an oversized file and appends a header describing this run and computer.
class AppLogFile
{
public:
    inline static const juce::String FileName { "DebugLog" };

    // Bigger files are cut, at a line break, when the log is opened.
    static constexpr juce::int64 maxInitialFileSize = 131072;

    // What the header says about the computer. Empty texts print as "n/a".
    struct SystemDescription
    {
        juce::String operatingSystem;
        juce::String deviceDescription;
        juce::String deviceManufacturer;
        juce::String cpuVendor;
        juce::String cpuModel;
        juce::String cpuSpeedMHz;
        juce::String logicalCpus;
        juce::String physicalCpus;
        juce::String memoryMB;

        // As the system reports it now.
        static SystemDescription current();
    };

    // The header's nine lines, each ended by "\n".
    static juce::String buildWelcomeMessage (const juce::String& appName, const juce::String& appVersion,
                                             const SystemDescription& system);

    // Opens appDirectory/DebugLog (trimming it and writing the header) and
    // makes it the current logger. The caller owns the logger and must call
    // close() before destroying it.
    static std::unique_ptr<juce::FileLogger> open (const juce::File& appDirectory,
                                                   const juce::String& appName,
                                                   const juce::String& appVersion);

    // Writes the lines still queued, then detaches the current logger:
    // later lines go to standard error again.
    static void close();

private:
    AppLogFile() = delete;
};
