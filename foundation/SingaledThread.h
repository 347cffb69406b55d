#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// Runs its function once per signal; signals that arrive while the function
// runs count as one more run.
class SingaledThread : public juce::Thread
{
public:
    explicit SingaledThread (const juce::String& threadName);
    ~SingaledThread() override;

    void run() override;

    juce::WaitableEvent wakeUp { false };
    std::function<void()> function;

private:
    JUCE_DECLARE_NON_COPYABLE (SingaledThread)
};
