#include "link/QuorCommSerialPortInput.h"

QuorCommSerialPortInput::QuorCommSerialPortInput()
    : juce::Thread ("QuorCommSerialPortInput")
{
}

QuorCommSerialPortInput::~QuorCommSerialPortInput()
{
    stop (5000);
    inputStream.reset();
}

void QuorCommSerialPortInput::start()
{
    startThread();
}

void QuorCommSerialPortInput::stop (int timeoutMs)
{
    stopThread (timeoutMs);
}

void QuorCommSerialPortInput::reportConnectionError()
{
    if (connectionErrorCallback)
        connectionErrorCallback();
}

void QuorCommSerialPortInput::run()
{
    int idleCount = 0;

    while (! threadShouldExit())
    {
        if (inputStream == nullptr || ! inputStream->isPortUsable())
        {
            reportConnectionError();
            return;
        }

        if (inputStream->isExhausted())
        {
            // While an answer is due, watch for its bytes without the lock;
            // otherwise at most the 1 ms nap of an idle pass, cut short by
            // new bytes.
            if (answerWait != nullptr && answerWait->isDue())
            {
                const auto seen = inputStream->arrivals.load (std::memory_order_acquire);

                while (inputStream->arrivals.load (std::memory_order_acquire) == seen
                       && answerWait->isDue() && ! threadShouldExit())
                    AnswerWait::pause();
            }
            else if (++idleCount >= 3)
            {
                inputStream->bytesArrived.wait (1);
            }

            continue;
        }

        while (! inputStream->isExhausted() && ! threadShouldExit())
        {
            const int count = inputStream->read (block, blockSize);

            if (count < 0)
            {
                reportConnectionError();
                return;
            }

            if (count > 0 && parseCallback)
                parseCallback (block, (juce::uint16) count);
        }

        idleCount = 0;
    }
}
