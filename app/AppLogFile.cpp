#include "app/AppLogFile.h"
#include "foundation/QuorLogger.h"

namespace
{
    juce::String orNotAvailable (const juce::String& value)
    {
        return value.isEmpty() ? juce::String ("n/a") : value;
    }
}

AppLogFile::SystemDescription AppLogFile::SystemDescription::current()
{
    using S = juce::SystemStats;

    SystemDescription d;
    d.operatingSystem = S::getOperatingSystemName();
    d.deviceDescription = S::getDeviceDescription();
    d.deviceManufacturer = S::getDeviceManufacturer();
    d.cpuVendor = S::getCpuVendor().trim();
    d.cpuModel = S::getCpuModel().trim();
    d.cpuSpeedMHz = juce::String (S::getCpuSpeedInMegahertz());
    d.logicalCpus = juce::String (S::getNumCpus());
    d.physicalCpus = juce::String (S::getNumPhysicalCpus());
    d.memoryMB = juce::String (S::getMemorySizeInMegabytes());
    return d;
}

juce::String AppLogFile::buildWelcomeMessage (const juce::String& appName, const juce::String& appVersion,
                                              const SystemDescription& s)
{
    juce::String text;
    text << appName << " - v" << appVersion << " Log File\n"
         << " OS: " << orNotAvailable (s.operatingSystem) << "\n"
         << " Device Description: " << orNotAvailable (s.deviceDescription) << "\n"
         << " Device Manufacturer: " << orNotAvailable (s.deviceManufacturer) << "\n"
         << " CPU Vendor: " << orNotAvailable (s.cpuVendor) << "\n"
         << " CPU Model: " << orNotAvailable (s.cpuModel) << "\n"
         << " CPU Speed: " << orNotAvailable (s.cpuSpeedMHz) << "\n"
         << " Logical/Physicals CPUs: " << orNotAvailable (s.logicalCpus) << "/"
                                        << orNotAvailable (s.physicalCpus) << "\n"
         << " Memory: " << orNotAvailable (s.memoryMB) << "mb\n";
    return text;
}

std::unique_ptr<juce::FileLogger> AppLogFile::open (const juce::File& appDirectory,
                                                    const juce::String& appName,
                                                    const juce::String& appVersion)
{
    // juce::FileLogger trims, creates the file and writes the framing itself.
    auto logger = std::make_unique<juce::FileLogger> (
        appDirectory.getChildFile (FileName),
        buildWelcomeMessage (appName, appVersion, SystemDescription::current()),
        maxInitialFileSize);

    QuorLogger::setCurrentLogger (logger.get());
    return logger;
}

void AppLogFile::close()
{
    // Lines of the last moments (the quit itself) still reach the file.
    QuorLogger::flushProcessLog();
    QuorLogger::setCurrentLogger (nullptr);
}
