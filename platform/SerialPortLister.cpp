#include "platform/SerialPortLister.h"

#include <mutex>

#include <sys/stat.h>

namespace
{
    std::mutex& overrideLock()
    {
        static std::mutex lock;
        return lock;
    }

    SerialPortLister::ListFunction& listOverride()
    {
        static SerialPortLister::ListFunction function;
        return function;
    }

    bool isAcmName (const juce::String& name)
    {
        const juce::String prefix ("ttyACM");
        if (! name.startsWith (prefix) || name.length() == prefix.length())
            return false;

        return name.substring (prefix.length()).containsOnly ("0123456789");
    }

    bool isCharacterDevice (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISCHR (info.st_mode);
    }
}

juce::StringArray SerialPortLister::listPortsIn (const juce::File& deviceFolder)
{
    juce::StringArray ports;

    // The wildcard only narrows the scan; the exact name test decides.
    for (const auto& entry : juce::RangedDirectoryIterator (deviceFolder, false, "ttyACM*",
                                                             juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        if (isAcmName (file.getFileName()) && isCharacterDevice (file))
            ports.add (file.getFullPathName());
    }

    ports.sortNatural();
    return ports;
}

juce::StringArray SerialPortLister::listPorts()
{
    ListFunction function;
    {
        std::lock_guard<std::mutex> guard (overrideLock());
        function = listOverride();
    }

    if (function)
        return function();

    return listPortsIn (juce::File ("/dev"));
}

bool SerialPortLister::isDevicePort (const juce::String& path)
{
    return path.isNotEmpty() && listPorts().contains (path);
}

void SerialPortLister::setListFunction (ListFunction function)
{
    std::lock_guard<std::mutex> guard (overrideLock());
    listOverride() = std::move (function);
}

SerialPortLister::ScopedOverride::ScopedOverride (ListFunction function)
{
    setListFunction (std::move (function));
}

SerialPortLister::ScopedOverride::~ScopedOverride()
{
    setListFunction ({});
}
