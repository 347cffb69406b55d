#include "foundation/SingaledThread.h"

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
    while (! threadShouldExit())
    {
        wakeUp.wait (-1);

        if (threadShouldExit())
            return;

        if (function)
            function();
    }
}
