#include "platform/UsbDeviceNodes.h"

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
    using Entries = std::vector<std::pair<std::string, struct stat>>;

    // The entries of a folder with their status, by name, "." and ".." left
    // out; false when the folder cannot be opened.
    bool listFolder (const std::string& path, Entries& entries)
    {
        auto* listing = ::opendir (path.c_str());
        if (listing == nullptr)
            return false;

        while (auto* entry = ::readdir (listing))
        {
            const std::string name (entry->d_name);
            if (name == "." || name == "..")
                continue;

            struct stat info {};
            if (::fstatat (::dirfd (listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                entries.emplace_back (name, info);
        }
        ::closedir (listing);

        std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        return true;
    }

    void append (std::string& text, const std::string& name, const struct stat& info)
    {
        text += name;
        text += ' ';
        for (const auto value : { (long long) info.st_ino, (long long) info.st_mode, (long long) info.st_uid,
                                  (long long) info.st_gid, (long long) info.st_rdev,
                                  (long long) info.st_ctim.tv_sec, (long long) info.st_ctim.tv_nsec })
        {
            text += std::to_string (value);
            text += ' ';
        }
        text += '\n';
    }
}

juce::File UsbDeviceNodes::defaultRoot()
{
    return juce::File ("/dev/bus/usb");
}

std::string UsbDeviceNodes::describe (const juce::File& root)
{
    const auto rootPath = root.getFullPathName().toStdString();
    Entries buses;
    if (! listFolder (rootPath, buses))
        return "no device nodes";

    std::string text;
    for (const auto& [busName, busInfo] : buses)
    {
        append (text, busName, busInfo);

        Entries devices;
        if (! S_ISDIR (busInfo.st_mode) || ! listFolder (rootPath + "/" + busName, devices))
            continue;

        for (const auto& [deviceName, deviceInfo] : devices)
        {
            text += busName;
            text += '/';
            append (text, deviceName, deviceInfo);
        }
    }
    return text;
}
