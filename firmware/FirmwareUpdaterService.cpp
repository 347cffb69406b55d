#include "firmware/FirmwareUpdaterService.h"

#include "firmware/CapsenseUpdaterUtility.h"
#include "firmware/DfuUpdaterUtility.h"
#include "firmware/Esp32UpdaterUtility.h"
#include "foundation/DebugLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace
{
    std::mutex& instanceLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::unique_ptr<FirmwareUpdaterService>& instanceHolder()
    {
        static std::unique_ptr<FirmwareUpdaterService> instance;
        return instance;
    }

    struct UtilityLocation
    {
        juce::String relativePath;   // under the update utilities folder
        juce::String defaultOnPath;  // looked up on PATH when no path is configured
    };

    // The relative paths are those of the tool drivers.
    UtilityLocation locationOf (FirmwareUpdaterService::FwUtility which)
    {
        switch (which)
        {
            case FirmwareUpdaterService::esp32Programmer:
                return { Esp32UpdaterUtility().executableRelativePath, {} };
            case FirmwareUpdaterService::dfuUtil:
                return { DfuUpdaterUtility().executableRelativePath, "dfu-util" };
            case FirmwareUpdaterService::capsense:
                return { CapsenseUpdaterUtility().executableRelativePath, {} };
            case FirmwareUpdaterService::firmwareBundle:
                break;
        }
        return {};
    }

    bool isExecutableFile (const juce::File& file)
    {
        return file.existsAsFile() && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
    }

    // Relative entries of PATH (".", empty) are skipped: they would make the
    // tool depend on whatever folder the application was started from.
    juce::File findOnPath (const juce::String& programName)
    {
        const char* path = std::getenv ("PATH");
        if (path == nullptr)
            return {};

        for (const auto& folder : juce::StringArray::fromTokens (juce::String::fromUTF8 (path), ":", {}))
        {
            if (! folder.startsWithChar ('/'))
                continue;

            const auto candidate = juce::File (folder).getChildFile (programName);
            if (isExecutableFile (candidate))
                return candidate;
        }
        return {};
    }

    juce::String linkTargetOf (const juce::File& link)
    {
        char buffer[4096];
        const auto length = ::readlink (link.getFullPathName().toRawUTF8(), buffer, sizeof (buffer));
        return length > 0 && (size_t) length < sizeof (buffer) ? juce::String::fromUTF8 (buffer, (int) length)
                                                                : juce::String();
    }
}

FirmwareUpdaterService& FirmwareUpdaterService::getInstance (juce::File appDataFolder,
                                                             juce::ValueTree /*appTree*/,
                                                             juce::ValueTree runtimeRoot)
{
    std::lock_guard<std::mutex> guard (instanceLock());
    auto& instance = instanceHolder();
    if (instance == nullptr)
        instance.reset (new FirmwareUpdaterService (appDataFolder, runtimeRoot));
    return *instance;
}

void FirmwareUpdaterService::resetInstance()
{
    std::lock_guard<std::mutex> guard (instanceLock());
    instanceHolder().reset();
}

FirmwareUpdaterService::FirmwareUpdaterService (const juce::File& appDataFolder, juce::ValueTree root)
    : updateUtilitiesFolder (appDataFolder == juce::File() ? juce::File()
                                                            : appDataFolder.getChildFile ("UpdateUtilities")),
      runtimeRoot (root)
{
    if (updateUtilitiesFolder == juce::File())
        DebugLog ("FirmwareUpdaterService", "created without an application data folder: no update utilities folder");
}

FirmwareUpdaterService::~FirmwareUpdaterService() = default;

juce::File FirmwareUpdaterService::getUpdateUtilitiesFolder() const
{
    return updateUtilitiesFolder;
}

void FirmwareUpdaterService::setUtilityPath (FwUtility which, const juce::File& executable)
{
    std::lock_guard<std::mutex> guard (utilityLock);
    if (executable == juce::File())
        configuredPaths.erase ((int) which);
    else
        configuredPaths[(int) which] = executable;
}

juce::File FirmwareUpdaterService::resolveUtility (FwUtility which, juce::String& problem) const
{
    const auto location = locationOf (which);
    const auto configured = configuredPaths.find ((int) which);

    juce::File tool;
    if (configured != configuredPaths.end())
        tool = configured->second;
    else if (location.defaultOnPath.isNotEmpty())
        tool = findOnPath (location.defaultOnPath);

    if (tool == juce::File())
    {
        problem = "Unable to find utility";
        if (location.defaultOnPath.isNotEmpty())
            problem << " - " << location.defaultOnPath << " is not on PATH";
        return {};
    }

    if (! isExecutableFile (tool))
    {
        problem = "Unable to find executable utility - " + tool.getFullPathName();
        return {};
    }

    return tool;
}

bool FirmwareUpdaterService::hasLocalUtility (FwUtility which)
{
    std::lock_guard<std::mutex> guard (utilityLock);
    if (configuredPaths.count ((int) which) > 0)
        return true;
    const auto location = locationOf (which);
    return location.defaultOnPath.isNotEmpty() && findOnPath (location.defaultOnPath) != juce::File();
}

juce::String FirmwareUpdaterService::installLocalUtility (FwUtility which, const juce::File& utilitiesFolder)
{
    std::lock_guard<std::mutex> guard (utilityLock);
    return installUtility (which, utilitiesFolder);
}

juce::String FirmwareUpdaterService::installUtility (FwUtility which, const juce::File& utilitiesFolder)
{
    if (which < esp32Programmer || which > firmwareBundle)
        return "unknown utility requested";

    const auto location = locationOf (which);
    if (location.relativePath.isEmpty())
        return "Unable to find utility";

    juce::String problem;
    const auto tool = resolveUtility (which, problem);
    if (tool == juce::File())
        return problem;

    if (utilitiesFolder == juce::File())
        return "No update utilities folder to extract to";

    const auto linkFile = utilitiesFolder.getChildFile (location.relativePath);
    const auto toolFolder = linkFile.getParentDirectory();

    if (! toolFolder.createDirectory())
        return "Could not create " + toolFolder.getFullPathName();

    // The configured tool may already be the file in the folder.
    if (tool.getFullPathName() == linkFile.getFullPathName()
        || linkTargetOf (linkFile) == tool.getFullPathName())
        return {};

    // Link beside it, then rename over: a check running the tool at the same
    // moment sees the old link or the new one, never none.
    const auto temporaryLink = toolFolder.getNonexistentChildFile ("." + linkFile.getFileName(), ".link", false);
    if (::symlink (tool.getFullPathName().toRawUTF8(), temporaryLink.getFullPathName().toRawUTF8()) != 0
        || ::rename (temporaryLink.getFullPathName().toRawUTF8(), linkFile.getFullPathName().toRawUTF8()) != 0)
    {
        const juce::String reason (std::strerror (errno));
        ::unlink (temporaryLink.getFullPathName().toRawUTF8());
        return "Could not extract utility to " + toolFolder.getFullPathName() + " (" + reason + ")";
    }

    return {};
}

juce::String FirmwareUpdaterService::extractFwUpdateUtility (FwUtility which)
{
    std::lock_guard<std::mutex> guard (utilityLock);
    const auto problem = installUtility (which, updateUtilitiesFolder);

    // The detection loop asks every few hundred milliseconds: log a problem
    // once, not at every check.
    if (problem.isNotEmpty() && problem != lastLoggedProblem)
        DebugLog ("FirmwareUpdaterService", "extractFwUpdateUtility (" + juce::String ((int) which) + "): " + problem);
    lastLoggedProblem = problem;

    return problem;
}
