#include "foundation/LambdaThread.h"

LambdaThread::LambdaThread (const juce::String& threadName) : juce::Thread (threadName) {}

LambdaThread::~LambdaThread()
{
    stopThread (5000);
    function = nullptr;
}

void LambdaThread::run()
{
    if (! function)
        return;

    while (! threadShouldExit())
        function();
}
