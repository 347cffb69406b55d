#include "platform/WebBrowserLauncher.h"

#include <mutex>

namespace
{
    std::mutex& launchLock()
    {
        static std::mutex lock;
        return lock;
    }

    WebBrowserLauncher::LaunchFunction& launchOverride()
    {
        static WebBrowserLauncher::LaunchFunction function;
        return function;
    }
}

bool WebBrowserLauncher::launch (const juce::URL& address)
{
    LaunchFunction function;
    {
        std::lock_guard<std::mutex> guard (launchLock());
        function = launchOverride();
    }

    if (function)
        return function (address);

    return address.launchInDefaultBrowser();
}

void WebBrowserLauncher::setLaunchFunction (LaunchFunction function)
{
    std::lock_guard<std::mutex> guard (launchLock());
    launchOverride() = std::move (function);
}

WebBrowserLauncher::ScopedOverride::ScopedOverride (LaunchFunction function)
{
    setLaunchFunction (std::move (function));
}

WebBrowserLauncher::ScopedOverride::~ScopedOverride()
{
    setLaunchFunction ({});
}
