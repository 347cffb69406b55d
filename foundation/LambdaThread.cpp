#include "foundation/LambdaThread.h"
#include "foundation/SignalStack.h"

LambdaThread::LambdaThread (const juce::String& threadName) : juce::Thread (threadName) {}

LambdaThread::~LambdaThread()
{
    stopThread (5000);
    function = nullptr;
}

void LambdaThread::run()
{
    SignalStack::ensureForThisThread();

    if (! function)
        return;

    while (! threadShouldExit())
        function();
}
