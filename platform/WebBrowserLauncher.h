#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Opens a web address in the user's default browser. Tests put a recorder
// in its place, so no browser starts while they run.
class WebBrowserLauncher
{
public:
    using LaunchFunction = std::function<bool (const juce::URL&)>;

    // True when the browser (or the replacement) took the address.
    static bool launch (const juce::URL& address);

    // An empty function restores the default browser.
    static void setLaunchFunction (LaunchFunction function);

    class ScopedOverride
    {
    public:
        explicit ScopedOverride (LaunchFunction function);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;
    };

private:
    WebBrowserLauncher() = delete;
};
