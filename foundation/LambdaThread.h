#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// Runs its function over and over until asked to exit. The function does its
// own waiting; an empty function at start ends the thread at once.
class LambdaThread : public juce::Thread
{
public:
    explicit LambdaThread (const juce::String& threadName);
    ~LambdaThread() override;

    void run() override;

    std::function<void()> function;

private:
    JUCE_DECLARE_NON_COPYABLE (LambdaThread)
};
