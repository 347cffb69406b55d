#pragma once

#include "link/QuorComm.h"
#include "link/QuorCommSerialPortInput.h"
#include "link/QuorCommSerialPortOutput.h"
#include "link/SerialPort.h"

#include <atomic>

// The link over the device's USB serial port, 115200 8N1. Its thread
// ("QuorComm") carries out open and close requests; an output thread writes
// and resends the one frame in flight, an input thread feeds the parser.
// Statuses are reported under statusLock, in order, on the thread that
// changes them.
class QuorCommSerial : public QuorComm,
                       private juce::Thread
{
public:
    static constexpr juce::uint32 baudRate = 115200;

    QuorCommSerial();
    ~QuorCommSerial() override;

    void open() override;
    bool isOpen() override;
    void close() override;
    bool isOutputAvailable() override;
    void setResponseReceived (juce::uint8 sequenceNumber) override;
    void write (const juce::uint8* payload, juce::uint16 length, juce::uint8 sequenceNumber,
                bool expectResponse, CommsSignatureVersion version) override;

    // Device path to open; set before each open().
    juce::String portPath;
    SerialPort serialPort;
    QuorCommSerialPortOutput outputThread;
    QuorCommSerialPortInput inputThread;
    // One close request per opening, however many threads see the failure.
    std::atomic<bool> connectionErrorReported { false };

private:
    void run() override;
    void request (QuorCommStatus requested);
    void reportStatus (QuorCommStatus newStatus, juce::uint16 argument = 0);
    void carryOutOpen();
    void carryOutClose();
    void stopStreams();

    JUCE_DECLARE_NON_COPYABLE (QuorCommSerial)
};
