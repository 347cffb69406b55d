#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <mutex>

// The process-wide firmware update service. So far it provides the flashing
// tools: on this platform they are installed on the system and resolved by a
// configured path, then linked into the application's update utilities folder
// under the names the drivers expect.
class FirmwareUpdaterService
{
public:
    enum FwUtility : int
    {
        esp32Programmer = 0,
        dfuUtil = 1,
        capsense = 2,
        firmwareBundle = 3
    };

    // The single instance, built by the first call from these arguments; later
    // calls ignore them and return the same object. Any thread.
    static FirmwareUpdaterService& getInstance (juce::File appDataFolder = {},
                                                juce::ValueTree appTree = {},
                                                juce::ValueTree runtimeRoot = {});

    // For tests: destroys the instance so the next getInstance builds a fresh
    // one. No thread may still be using the old instance.
    static void resetInstance();

    // Makes the tool available in the update utilities folder, at the
    // folder's child named by the tool driver's executableRelativePath.
    // Returns an empty text on success, otherwise what went wrong
    // ("unknown utility requested" for a value that names no tool).
    // Calls from several threads are serialised.
    juce::String extractFwUpdateUtility (FwUtility which);

    // True when the tool is installed on this machine: a path is configured
    // for it, or it has a default on PATH that is found there. Such a tool is
    // linked into a utilities folder, never downloaded.
    bool hasLocalUtility (FwUtility which);
    // Links the local tool into the given utilities folder as extraction does
    // into the service's own; returns what went wrong, or an empty text.
    juce::String installLocalUtility (FwUtility which, const juce::File& utilitiesFolder);

    // The application data folder's "UpdateUtilities" (none when the
    // instance was built without a folder).
    juce::File getUpdateUtilitiesFolder() const;

    // Where a tool is installed. Without a configured path dfu-util is the
    // first "dfu-util" in the absolute folders of PATH; the other tools have
    // no default. An empty file clears the setting.
    void setUtilityPath (FwUtility which, const juce::File& executable);

    ~FirmwareUpdaterService();

private:
    FirmwareUpdaterService (const juce::File& appDataFolder, juce::ValueTree runtimeRoot);

    juce::File resolveUtility (FwUtility which, juce::String& problem) const;
    juce::String installUtility (FwUtility which, const juce::File& utilitiesFolder);

    const juce::File updateUtilitiesFolder;
    const juce::ValueTree runtimeRoot;

    std::mutex utilityLock;
    std::map<int, juce::File> configuredPaths;
    juce::String lastLoggedProblem;

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdaterService)
};
