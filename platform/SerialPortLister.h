#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The machine's USB modem serial ports, the ones a device can sit behind.
// On Linux these are the CDC-ACM ports /dev/ttyACM<n>.
class SerialPortLister
{
public:
    using ListFunction = std::function<juce::StringArray()>;

    // The port paths, sorted by name with numbers in numeric order
    // (ttyACM2 before ttyACM10). Any thread.
    static juce::StringArray listPorts();

    // True when the path is one of the ports listPorts() gives now: a port that
    // vanished since it was listed, or any other device file, is not tried.
    static bool isDevicePort (const juce::String& path);

    // The listing of one folder: its character devices named ttyACM + digits
    // (symbolic links followed), sorted as listPorts().
    static juce::StringArray listPortsIn (const juce::File& deviceFolder);

    // Replaces the listing, e.g. with a pseudo-terminal's path in tests.
    // An empty function restores the real listing.
    static void setListFunction (ListFunction function);

    // Installs a replacement for its own lifetime.
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (ListFunction function);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;
    };

private:
    SerialPortLister() = delete;
};
