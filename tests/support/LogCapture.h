#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace mivutest
{
    // Installs a logger that keeps every line the log writer hands on, for the
    // life of this object. Installed through QuorLogger::setCurrentLogger, so
    // no line is being written to it when it goes.
    class LogCapture : public juce::Logger
    {
    public:
        LogCapture();
        ~LogCapture() override;

        // True once a line containing text has been written out.
        bool contains (const juce::String& text);

        // Pumps the message loop until a line containing text arrives.
        bool waitFor (const juce::String& text, int timeoutMs = 2000);

        // Lines so far, in order.
        juce::StringArray lines();

        void clear();

    protected:
        void logMessage (const juce::String& message) override;

    private:
        std::mutex mutex;
        juce::StringArray captured;
        juce::Logger* previous = nullptr;
    };
}
