#include "firmware/DfuListingCache.h"

#include "platform/UsbDeviceNodes.h"

#include <sys/stat.h>

extern char** environ;

namespace
{
    void appendStatus (std::string& text, const char* path, bool followLink)
    {
        struct stat info {};
        const int result = followLink ? ::stat (path, &info) : ::lstat (path, &info);
        if (result != 0)
        {
            text += "missing\n";
            return;
        }

        for (const auto value : { (long long) info.st_dev, (long long) info.st_ino, (long long) info.st_mode,
                                  (long long) info.st_size, (long long) info.st_mtim.tv_sec,
                                  (long long) info.st_mtim.tv_nsec, (long long) info.st_ctim.tv_sec,
                                  (long long) info.st_ctim.tv_nsec })
        {
            text += std::to_string (value);
            text += ' ';
        }
        text += '\n';
    }
}

DfuListingCache::DfuListingCache (juce::File root, int maximumAge)
    : usbDeviceRoot (root == juce::File() ? UsbDeviceNodes::defaultRoot() : root),
      maximumAgeMs (maximumAge)
{
}

std::string DfuListingCache::inputsFor (const juce::File& tool) const
{
    // The link in the utilities folder and the file it leads to: replacing
    // either, or rewriting the tool, counts as a new tool.
    const auto path = tool.getFullPathName().toStdString();
    std::string text = path + '\n';
    appendStatus (text, path.c_str(), false);
    appendStatus (text, path.c_str(), true);

    // The tool runs with this process's environment.
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable)
    {
        text += *variable;
        text += '\0';
    }
    text += '\n';

    text += UsbDeviceNodes::describe (usbDeviceRoot);
    return text;
}

bool DfuListingCache::foundNothingWith (const std::string& inputs) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return hasKept && keptInputs == inputs && maximumAgeMs > 0
        && juce::Time::getMillisecondCounterHiRes() - keptAtMs < (double) maximumAgeMs;
}

void DfuListingCache::listingEnded (const std::string& inputs, bool cleanAndFoundNothing)
{
    const std::lock_guard<std::mutex> guard (lock);
    hasKept = cleanAndFoundNothing;
    keptInputs = cleanAndFoundNothing ? inputs : std::string();
    keptAtMs = juce::Time::getMillisecondCounterHiRes();
}
