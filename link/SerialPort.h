#pragma once

#include "link/SerialPortConfig.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>

// A terminal device opened in raw mode with reads that return after at most
// half a second. Only the owner closes it; the stream threads that read and
// write it stop on an error and leave the descriptor alone, so it is closed
// exactly once and never while another thread may still use it.
//
// Its lines go to the application's debug log unless the owner routes them
// elsewhere. Both directions are flushed when the port opens and before it
// closes: bytes meant for a device we gave up on never reach it later, and
// a new session never reads what an old one left.
//
// A port that cannot be opened says why once: the same reason again, at the
// next try of detection, leaves no line.
class SerialPort
{
public:
    SerialPort();
    virtual ~SerialPort();

    // Opens and prepares the device; on failure the port is left closed.
    bool open (const juce::String& path);
    // Safe on a closed port; logs either way.
    void close();

    // Throws away what the terminal still holds in both directions.
    void discardPending();

    bool isOpen() const noexcept { return descriptor.load() != -1; }

    // Applies the settings; refused values leave the terminal untouched.
    bool setConfig (const SerialPortConfig& config);
    // Reads the settings back, the real speed included.
    bool getConfig (SerialPortConfig& config);

    // Passes a line to logCallback when one is set.
    void DebugLog (juce::String source, juce::String message);

    virtual void cancel() {}

    // The error number of the last open that failed at the open call itself,
    // 0 after one that got that far (any thread).
    int getLastOpenError() const noexcept { return lastOpenError.load(); }

    // The system's open call: path and flags in, a descriptor or -1 with
    // errno set out. Tests put a refusal in its place (a port the user may
    // not open, also when they run as root).
    using OpenFunction = std::function<int (const char* path, int flags)>;

    // Installs a replacement for its own lifetime.
    class ScopedOpenOverride
    {
    public:
        explicit ScopedOpenOverride (OpenFunction function);
        ~ScopedOpenOverride();

        ScopedOpenOverride (const ScopedOpenOverride&) = delete;
        ScopedOpenOverride& operator= (const ScopedOpenOverride&) = delete;
    };

    std::atomic<int> descriptor { -1 };
    juce::String path;
    std::function<void (juce::String source, juce::String message)> logCallback;

private:
    static int openDevice (const char* path, int flags);

    std::atomic<int> lastOpenError { 0 };
    // Per path, the reason its last open failed with, already logged.
    std::map<juce::String, int> loggedOpenFailures;

    JUCE_DECLARE_NON_COPYABLE (SerialPort)
};
