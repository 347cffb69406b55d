#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// A named high-resolution timer whose ticks call its function on the
// framework's "HighResolutionTimerThread". Owners stop it before destroying it.
class LambdaHiResTimer : public juce::HighResolutionTimer
{
public:
    explicit LambdaHiResTimer (const juce::String& timerName);
    ~LambdaHiResTimer() override;

    void hiResTimerCallback() override;

    const juce::String& getName() const noexcept { return name; }

    std::function<void()> function;

private:
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (LambdaHiResTimer)
};
