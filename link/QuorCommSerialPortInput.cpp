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
    if (inputStream != nullptr && ! inputStream->isThreadRunning())
    {
        // The stream is what the callback reads, however the pointer to it
        // changes meanwhile.
        inputStream->onBytesArrived = [this, stream = inputStream.get()] { parseWaitingBytes (*stream); };
        inputStream->startThread();
    }

    startThread();
}

void QuorCommSerialPortInput::parseWaitingBytes (SerialPortInputStream& stream)
{
    // Only the stream's thread gets here, so the parser has one caller.
    while (! stream.isExhausted())
    {
        const int count = stream.read (block, blockSize);

        if (count <= 0)
            return;   // a failed stream: its thread ends and this thread reports it

        if (parseCallback)
            parseCallback (block, (juce::uint16) count);
    }
}

void QuorCommSerialPortInput::stop (int timeoutMs)
{
    signalThreadShouldExit();

    if (inputStream != nullptr)
        inputStream->bytesArrived.signal();

    stopThread (timeoutMs);
}

void QuorCommSerialPortInput::reportConnectionError()
{
    if (connectionErrorCallback)
        connectionErrorCallback();
}

void QuorCommSerialPortInput::run()
{
    while (! threadShouldExit())
    {
        if (inputStream == nullptr || ! inputStream->isPortUsable() || ! inputStream->isThreadRunning())
        {
            reportConnectionError();
            return;
        }

        // Until the stream's thread ends or this one is stopped.
        inputStream->bytesArrived.wait (-1);
    }
}
