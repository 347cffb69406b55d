#include "tests/support/LogCapture.h"

#include "foundation/QuorLogger.h"
#include "tests/support/PumpUntil.h"

namespace mivutest
{
    LogCapture::LogCapture()
    {
        previous = juce::Logger::getCurrentLogger();
        QuorLogger::setCurrentLogger (this);
    }

    LogCapture::~LogCapture()
    {
        QuorLogger::setCurrentLogger (previous);
    }

    void LogCapture::logMessage (const juce::String& message)
    {
        const std::lock_guard<std::mutex> l (mutex);
        captured.add (message);
    }

    bool LogCapture::contains (const juce::String& text)
    {
        const std::lock_guard<std::mutex> l (mutex);
        for (auto& line : captured)
            if (line.contains (text))
                return true;
        return false;
    }

    bool LogCapture::waitFor (const juce::String& text, int timeoutMs)
    {
        return pumpUntil ([&] { return contains (text); }, timeoutMs);
    }

    juce::StringArray LogCapture::lines()
    {
        const std::lock_guard<std::mutex> l (mutex);
        return captured;
    }

    void LogCapture::clear()
    {
        const std::lock_guard<std::mutex> l (mutex);
        captured.clear();
    }
}
