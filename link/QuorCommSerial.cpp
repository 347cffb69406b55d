#include "link/QuorCommSerial.h"

#include "foundation/DebugLog.h"

QuorCommSerial::QuorCommSerial()
    : juce::Thread ("QuorComm")
{
    commType = serialCommType;

    inputThread.parseCallback = [this] (const juce::uint8* data, juce::uint16 count) { parse (data, count); };
    outputThread.entryFreedCallback = [this]
    {
        if (outputAvailableCallback)
            outputAvailableCallback();
    };

    auto onConnectionError = [this]
    {
        if (! connectionErrorReported.exchange (true))
            close();
    };

    inputThread.connectionErrorCallback = onConnectionError;
    outputThread.connectionErrorCallback = onConnectionError;

    outputThread.packetTimeoutCallback = [this] (juce::uint8 sequenceNumber)
    {
        const juce::ScopedLock sl (statusLock);

        if (statusCallback)
            statusCallback (responseTimeout, sequenceNumber);
    };

    startThread();
}

QuorCommSerial::~QuorCommSerial()
{
    stopThread (5000);   // wakes the thread's wait for a request
    stopStreams();
    serialPort.close();
}

void QuorCommSerial::request (QuorCommStatus requested)
{
    const juce::ScopedLock sl (statusLock);

    if (requestedStatus.load() == requested)
        return;

    if (statusCallback)
        statusCallback (requested, 0);

    requestedStatus = requested;
    status = requested;
    notify();
}

void QuorCommSerial::open()  { request (openRequested); }
void QuorCommSerial::close() { request (closeRequested); }

bool QuorCommSerial::isOpen()
{
    return status.load() == openingSuccess;
}

bool QuorCommSerial::isOutputAvailable()
{
    const juce::ScopedLock sl (outputThread.outboundPacketEntry.lock);
    return ! outputThread.outboundPacketEntry.pending;
}

void QuorCommSerial::write (const juce::uint8* data, juce::uint16 length, juce::uint8 frameSequenceNumber,
                            bool expectResponse, CommsSignatureVersion version)
{
    // The frame's size is a uint16: a payload that cannot fit is dropped
    // rather than framed into a buffer its size wrapped around to.
    if (status.load() != openingSuccess || (int) length > 0xFFFF - QuorCommPacket::overhead)
        return;

    auto& entry = outputThread.outboundPacketEntry;
    const juce::ScopedLock sl (entry.lock);

    if (entry.pending)
        return;

    entry.packet.version = version;
    entry.packet.size = (juce::uint16) QuorCommPacket::frameSize (length);
    entry.storage.calloc (entry.packet.size);
    entry.packet.buffer = entry.storage.get();
    entry.packet.prepare (frameSequenceNumber, data, length);
    entry.expectResponse = expectResponse;
    entry.responseReceived = false;
    entry.sentTimeMs = 0;
    entry.resendCount = 0;
    entry.pending = true;

    // The first write goes to the stream from here, without waiting for the
    // output thread to wake; the thread keeps the resends and the time-out,
    // and is woken only when its wait would not end before this frame's
    // resend is due, or when the write did not happen.
    if (! outputThread.writePendingFrame() || outputThread.waitsWithoutLimit)
        outputThread.entryChanged.signal();
}

void QuorCommSerial::setResponseReceived (juce::uint8 received)
{
    auto& entry = outputThread.outboundPacketEntry;
    const juce::ScopedLock sl (entry.lock);

    if (! entry.pending)
    {
        DebugLog ("ERROR - setResponseReceived for sequnce number:" + juce::String (received)
                  + ", but the outboundPacketEntry has alreay been reset");
        return;
    }

    const auto expected = entry.packet.buffer[2];

    if (expected == received)
    {
        entry.responseReceived = true;

        // Written and answered: the link takes the next frame at once, so the
        // sender need not wait for the output thread to clear the entry, and
        // the thread finds nothing to do when its wait ends. A frame whose
        // resend is due still goes out once more first.
        if (entry.sentTimeMs != 0)
            outputThread.freeEntry();
        else
            outputThread.entryChanged.signal();
    }
    else
        DebugLog ("ERROR - setResponseReceived sequence numbers don't match: expected: " + juce::String (expected)
                  + " , received:" + juce::String (received));
}

void QuorCommSerial::reportStatus (QuorCommStatus newStatus, juce::uint16 argument)
{
    const juce::ScopedLock sl (statusLock);

    if (statusCallback)
        statusCallback (newStatus, argument);

    status = newStatus;

    // A sender that looked before the status was in place may be blocked.
    if (newStatus == openingSuccess && outputAvailableCallback)
        outputAvailableCallback();
}

void QuorCommSerial::run()
{
    while (! threadShouldExit())
    {
        int carriedOut = requestedStatus.load();

        if (carriedOut == openRequested)
            carryOutOpen();
        else if (carriedOut == closeRequested)
            carryOutClose();
        else
        {
            // Until open() or close() asks for something, or the link goes.
            wait (-1);
            continue;
        }

        // A request that came in meanwhile (a connection error while opening)
        // stays for the next pass.
        requestedStatus.compare_exchange_strong (carriedOut, 0);
    }
}

void QuorCommSerial::carryOutOpen()
{
    reportStatus (opening);

    // The port is already open with its streams running: opening it again
    // would pull it from under them, so the link simply stays open.
    if (serialPort.isOpen())
    {
        reportStatus (openingSuccess);
        return;
    }

    resetParser();
    connectionErrorReported = false;

    bool applied = false;

    if (serialPort.open (portPath))
    {
        SerialPortConfig config;

        if (! serialPort.getConfig (config))
            config.flowControl = 0;

        config.baudRate = baudRate;
        config.dataBits = 8;
        config.parity = 0;
        config.stopBits = 0;

        serialPort.setConfig (config);
        applied = serialPort.setConfig (config);

        if (applied)
        {
            inputThread.inputStream = std::make_unique<SerialPortInputStream> (&serialPort);
            inputThread.start();

            auto out = std::make_unique<SerialPortOutputStream> (&serialPort);
            // A failed write wakes the output thread, which reports it.
            out->onStopped = [this] { outputThread.entryChanged.signal(); };
            out->startThread();
            {
                const juce::ScopedLock sl (outputThread.outboundPacketEntry.lock);
                outputThread.outputStream = std::move (out);
            }
            outputThread.start();
        }
        else
        {
            serialPort.close();
        }
    }

    reportStatus (applied ? openingSuccess : openingFailed);
}

void QuorCommSerial::stopStreams()
{
    inputThread.stop (5000);
    inputThread.inputStream.reset();

    {
        auto& entry = outputThread.outboundPacketEntry;
        const juce::ScopedLock sl (entry.lock);

        if (entry.pending)
            outputThread.freeEntry();
    }

    outputThread.stop (1000);
    outputThread.releaseStream();
}

void QuorCommSerial::carryOutClose()
{
    reportStatus (closing);
    stopStreams();
    serialPort.close();
    reportStatus (closingSuccess);
}
