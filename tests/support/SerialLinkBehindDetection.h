#pragma once

#include "engine/Mivu.h"
#include "link/QuorCommSerial.h"
#include "platform/SerialPortLister.h"
#include "tests/support/PumpUntil.h"

namespace enginetest
{
    // Header only: the tests that include it link the engine.
    // Opens the engine's serial link on a path of the test's choosing and marks
    // the device connected, leaving device detection out of it: for tests of
    // what travels over an open link. The engine closes a link that opens
    // without detection having asked for it, so the opening's statuses are
    // kept from the engine; later ones (time-outs, a hang-up) reach it. While
    // the object lives, detection finds no serial port of its own to try.
    //
    // Declare it before the engine is started, so detection never lists the
    // machine's real ports.
    class SerialLinkBehindDetection
    {
    public:
        bool open (Mivu& engine, const juce::String& path, int timeoutMs = 5000)
        {
            auto* serial = engine.getSerialLink();
            if (serial == nullptr)
                return false;

            std::function<void (QuorCommStatus, juce::uint16)> engineCallback;
            {
                const juce::ScopedLock sl (serial->statusLock);
                engineCallback = serial->statusCallback;
                serial->statusCallback = nullptr;
            }

            serial->portPath = path;
            serial->open();
            const bool opened = mivutest::pumpUntil ([serial]
            {
                return serial->isOpen() && serial->requestedStatus.load() == 0;
            }, timeoutMs);

            {
                const juce::ScopedLock sl (serial->statusLock);
                serial->statusCallback = engineCallback;
            }

            if (opened)
                engine.setDeviceDetectionState (Mivu::DeviceDetectionState::connected);
            return opened;
        }

    private:
        SerialPortLister::ScopedOverride noPortsOfItsOwn { [] { return juce::StringArray(); } };
    };
}
