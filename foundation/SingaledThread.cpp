#include "foundation/SingaledThread.h"
#include "foundation/SignalStack.h"

SingaledThread::SingaledThread (const juce::String& threadName) : juce::Thread (threadName) {}

SingaledThread::~SingaledThread()
{
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (5000);
    function = nullptr;
}

void SingaledThread::run()
{
    SignalStack::ensureForThisThread();

    while (! threadShouldExit())
    {
        wakeUp.wait (-1);

        if (threadShouldExit())
            return;

        if (function)
            function();
    }
}
